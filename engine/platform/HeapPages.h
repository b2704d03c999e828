#pragma once
// The heap for big pixel buffers, set once per process by every platform. A screen's first frame
// draws from megabytes of freshly decoded and resampled pictures; fresh memory costs the kernel
// once per 4 KB page, most of such a frame's time. Kept in the heap once freed, and taken in 2 MB
// pages where the system allows, it costs a few faults instead.
namespace tessel {

// Big blocks come from the heap (and stay there for the next picture once freed), and the heap's
// next stretch uses large pages where the system allows. Each engine's platform calls it when made;
// a later call advises the stretch the heap has grown to by then.
void useLargePagesForPictures();

}  // namespace tessel
