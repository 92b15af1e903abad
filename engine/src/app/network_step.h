#pragma once
// The headless loop's wait for the network: replies in flight get a little real time to arrive.
namespace eng::network_step {

// Headless only, before virtual time moves on: while requests are in flight, waits a little real
// time for them, so a loopback reply arrives after the virtual time it really took, not seconds later.
// A request that does not answer gets at most about a second of real waiting in total; after that
// the loop runs on at full speed (so a test of a reply that never comes stays fast) until a request
// finishes or a new one starts.
void waitBeforeAdvance();
// Forgets the waiting already spent, so the next requests get the full wait again.
void reset();

} // namespace eng::network_step
