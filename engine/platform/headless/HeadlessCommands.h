#pragma once
// Script commands that only the headless platform can carry out (its simulations and records):
//   store-next purchased|failed|cancelled|restored|refunded   how the next purchase ends
//   online yes|no                       the connectivity probe's answer
//   facebook-person "NAME" | facebook-token TOKEN | facebook-cancel   how Facebook log-in ends
//   expect-sound FILE-PART              a sound containing FILE-PART was played
//   expect-analytics NAME               an analytics event NAME was logged
//   expect-local "TEXT" | expect-no-local   a local notification (containing TEXT) is scheduled
//   expect-web "URL-PART"               a web view shows an address containing URL-PART
//   web-navigate URL                    the newest web view navigates (its listener may veto)
//   pick-picture FILE|none              what the photo-library picker hands over from now on
//   camera-picture FILE|none            what the camera takes (none: the device has no camera)
//                                       (a relative FILE is taken from the resource folder)
#include "automation/Driver.h"
#include "platform/headless/HeadlessPlatform.h"

namespace tessel::headless {

void addHeadlessCommands(Driver& driver, HeadlessPlatform& platform);

}  // namespace tessel::headless
