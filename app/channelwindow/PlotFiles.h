#pragma once

// What the Channel window's plots share: a right-click menu whose "Save Data..." writes
// what the plot shows as a CSV table and whose "Save Image..." writes the chart as PNG,
// each through a save dialog and the safe save.

#include <QString>

#include <functional>
#include <string>

class QChartView;
class QMenu;

// A menu for view with the two saves: "Save Data..." proposes name.csv and writes what csv
// gives, "Save Image..." proposes name.png. A failed save is told in a message box.
QMenu* MakePlotMenu(QChartView* view, const std::string& name, std::function<std::string()> csv);

// Writes bytes where a save dialog titled title, proposing proposed with the suffix
// suffix, is answered; false when it was cancelled or the save failed.
bool SavePlotFile(QChartView* view, const std::string& title, const std::string& proposed, const std::string& suffix,
                  const std::function<std::string()>& bytes);

// The chart as the view shows it, as PNG.
std::string ChartPng(QChartView* view);
