#pragma once

// The readback waveform of a channel: a pseudo-random pattern of transitions written
// through the channel's response, with the channel's jitter and noise.

#include "Channel.h"
#include "RandomSources.h"
#include "Waveform.h"

// A cell carries a transition when its draw from transitions is even; each transition
// reverses the magnetisation, so successive responses alternate in sign, the first
// positive. Every cell draws exactly once, whatever the settings, so that the draws after
// it are fixed; jitter and noise draw from noise only.
void SynthesiseInto(const TChannel& channel, TRandomGen& transitions, TNoiseGen& noise, TWaveformSpan out);
