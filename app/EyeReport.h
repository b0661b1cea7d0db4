#pragma once

// The eye figures as the Channel window shows them and the snapshot program reports them:
// a name and a text for each, in this order: "RMS deviation", "Eye +1.5", "Eye +0.5",
// "Eye -0.5", "Eye -1.5", "Decision errors".

#include "EyeMeasurement.h"

#include <string>
#include <utility>
#include <vector>

std::vector<std::pair<std::string, std::string>> EyeFigureTexts(const TEyeFigures& figures);
