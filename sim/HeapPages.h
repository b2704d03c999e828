#pragma once
// The simulator's heap for big pixel buffers. A launch draws its first frame from about 10 MB of
// freshly decoded and resampled pictures; fresh memory costs the kernel once per 4 KB page, most
// of that first frame's time. Taken from the heap in 2 MB pages it costs a few faults instead.
namespace sim {

// Call once, first thing in the process: big blocks come from the heap (and stay there for the
// next picture once freed), and the heap's next stretch uses large pages where the system allows.
void useLargePagesForPictures();

}  // namespace sim
