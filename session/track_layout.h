// The track layout, the one place that says how many tracks of each kind the
// program has: 24 input tracks that hold MT entries, 6 Rtn tracks and 8
// output tracks, numbered 0-37 in that order (a track's number is also its
// console channel's), then the Control Track as row 38. Aux bus n feeds Rtn
// track n. Constants only; reached through session_services.h, and included
// directly by the headers that size their arrays by it.
#pragma once

constexpr int kInputTracks = 24;
constexpr int kRtnTracks = 6;
constexpr int kOutputTracks = 8;
constexpr int kFirstRtnTrack = kInputTracks;                          // 24
constexpr int kFirstOutputTrack = kFirstRtnTrack + kRtnTracks;        // 30
constexpr int kMixerChannelCount = kFirstOutputTrack + kOutputTracks; // 38: the tracks with a console channel
constexpr int kControlTrack = kMixerChannelCount;                     // 38
constexpr int kTrackRows = kControlTrack + 1;                         // 39: every track, the Control Track last
constexpr int kAuxBuses = kRtnTracks;
