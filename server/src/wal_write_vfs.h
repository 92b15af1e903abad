#pragma once
// A SQLite VFS over the default one that gathers the writes of a commit into the WAL: SQLite writes
// each frame with two calls (its 24-byte header, then the page), a hundred system calls for a batch
// of fifty spends; this one keeps the consecutive writes of a WAL file in memory and hands them to
// the file as one write just before the commit becomes visible (SQLite's shared-memory barrier on
// the database file, which comes between the frames and the index header that publishes them), or
// before anything reads, syncs, sizes or truncates that WAL file. No reader, in this process or
// another, can see a frame that is not in the file yet.
//
// A gathered write that the file system refuses (disk full, I/O error) can no longer be reported to
// the commit that made it, which may already be visible: the process stops, as it does when an
// fsync fails (and as PostgreSQL does when a WAL write fails).

namespace br {

// The name of the VFS, registered on first use (not as the default).
const char* walGatheringVfs();

} // namespace br
