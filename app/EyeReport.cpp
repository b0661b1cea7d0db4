/*
 * Turns eye figures into name and text pairs: the RMS deviation to four decimals, each eye to
 * three or "n/a" when it has no value, then decision errors as "n of m".
 */
#include "EyeReport.h"

#include "NumberText.h"

std::vector<std::pair<std::string, std::string>> EyeFigureTexts(const TEyeFigures& figures)
{
    static const char* const EyeNames[] = {"Eye +1.5", "Eye +0.5", "Eye -0.5", "Eye -1.5"};
    std::vector<std::pair<std::string, std::string>> texts;
    texts.emplace_back("RMS deviation", FixedText(figures.RmsDeviation, 4));
    // EyeNames holds four names, so at most four eyes can be named here.
    for (std::size_t i = 0; i < figures.Eye.size(); ++i)
        texts.emplace_back(EyeNames[i], figures.Eye[i] ? FixedText(*figures.Eye[i], 3) : "n/a");
    texts.emplace_back("Decision errors",
                       std::to_string(figures.DecisionErrors) + " of " + std::to_string(figures.Instants));
    return texts;
}
