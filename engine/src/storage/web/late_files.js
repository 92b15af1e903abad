// The page's half of the late files (late_files.cpp): the shipped pictures and music that are not
// packed in bloomreap.data. Their list (name in the resources -> content-named file, and a
// picture's size) is read before the program starts, alongside the program's own files; a file is
// fetched when the program first asks for it, tried a few times, and written into the page's file
// system at the place the program reads it from.
Module.bloomreapLateFiles = (function () {
  var RETRY_DELAYS_MS = [500, 1500, 4000];
  var files = {};
  var fetched = [];  // {name, file, ms} of each file that arrived, for tests and bench/web
  var locate = function (name) { return Module.locateFile ? Module.locateFile(name, "") : name; };

  // Fetches the address as bytes, again after each delay while it fails; rejects after the last.
  function fetchBytes(url, attempt) {
    return fetch(url, {credentials: "same-origin"}).then(function (reply) {
      if (!reply.ok) throw new Error("HTTP " + reply.status);
      return reply.arrayBuffer();
    }).catch(function (error) {
      if (attempt >= RETRY_DELAYS_MS.length) throw error;
      return new Promise(function (resolve) { setTimeout(resolve, RETRY_DELAYS_MS[attempt]); })
        .then(function () { return fetchBytes(url, attempt + 1); });
    });
  }

  // The list is asked for as soon as this script runs; the program waits for it in preRun.
  var listRead = fetchBytes(locate("late-files.json"), 0).then(function (bytes) {
    files = JSON.parse(new TextDecoder().decode(bytes)).files || {};
  }).catch(function (error) {
    // The game still starts: every late file is then missing, each reported once by the program.
    console.warn("late files: their list could not be read (" + (error && error.message || error) + ")");
  });
  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    addRunDependency("bloomreap-late-files");
    listRead.then(function () { removeRunDependency("bloomreap-late-files"); });
  });

  return {
    find: function (name) { return Object.prototype.hasOwnProperty.call(files, name) ? files[name] : null; },
    fetch: function (id, name, target) {
      var entry = files[name], started = performance.now();
      if (!entry) { _bloomreap_late_file_done(id, 0); return; }
      fetchBytes(locate(entry.file), 0).then(function (bytes) {
        var folder = target.replace(/\/[^\/]*$/, "");
        if (folder) FS.mkdirTree(folder);
        FS.writeFile(target, new Uint8Array(bytes));
        fetched.push({name: name, file: entry.file, ms: performance.now() - started});
        _bloomreap_late_file_done(id, 1);
      }).catch(function () {
        // The program warns once, naming the file, and goes on without it.
        _bloomreap_late_file_done(id, 0);
      });
    },
    fetched: function () { return fetched.slice(); },
    names: function () { return Object.keys(files); }
  };
})();
