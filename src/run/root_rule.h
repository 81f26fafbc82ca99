// The root rule as a run applies it, in the run's order: the setting files
// before a byte of them is read, then the caller log and the bulletins once
// the settings name them. --check calls the same two steps.
#pragma once

#include "config/configuration.h"

namespace quenlark {

// As root: throws RunStopped (the refusal, with the suggested command) when
// another user could change quenlark.cfg or doors.cfg or a folder or link on
// their way. Nothing for any other user. Called before either is opened.
void refuseSteeredSettings();

// As root: throws RunStopped when another user could change the caller log
// (judged exactly as a setting file: the file itself, its folders and its
// links) or steer where a bulletin is written. Called once the settings are
// read, before the caller log is opened; each bulletin's path is judged
// again as it is opened.
void refuseSteeredBoard(const Configuration& configuration);

}  // namespace quenlark
