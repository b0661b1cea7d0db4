/*
 * Gives a plot a right-click menu with two saves, both going through SavePlotFile. The data save
 * takes its text from the plot's own csv function at the moment it is chosen; the image save grabs
 * the view as PNG. SavePlotFile asks for a file name, produces the bytes only once the dialog is
 * accepted, and reports a failed write in a warning box over the view's window.
 */
#include "PlotFiles.h"

#include "Dialogs.h"
#include "SafeFile.h"

#include <QBuffer>
#include <QChartView>
#include <QMenu>
#include <QMessageBox>
#include <QPixmap>

QMenu* MakePlotMenu(QChartView* view, const std::string& name, std::function<std::string()> csv)
{
    auto* menu = new QMenu(view);
    QAction* data = menu->addAction("Save &Data...");
    data->setObjectName("save data");
    // csv is moved into the lambda, so the menu's connection keeps it. With view as the context,
    // the connection ends when view is destroyed.
    QObject::connect(data, &QAction::triggered, view, [view, name, csv = std::move(csv)] {
        SavePlotFile(view, "Save Data", name + ".csv", "csv", csv);
    });
    QAction* image = menu->addAction("Save &Image...");
    image->setObjectName("save image");
    QObject::connect(image, &QAction::triggered, view, [view, name] {
        SavePlotFile(view, "Save Image", name + ".png", "png", [view] { return ChartPng(view); });
    });
    return menu;
}

bool SavePlotFile(QChartView* view, const std::string& title, const std::string& proposed, const std::string& suffix,
                  const std::function<std::string()>& bytes)
{
    TSaveDialog dialog(nullptr);
    dialog.Title = title;
    // The filter is a description and a pattern joined by a bar, one format per file.
    dialog.Filter = suffix == "png" ? "PNG images (*.png)|*.png" : "CSV tables (*.csv)|*.csv";
    dialog.DefaultExt = suffix;
    // The file holds that one format, so its name says so.
    dialog.OnlyDefaultExt = true;
    dialog.FileName = proposed;
    if (!dialog.Execute())
        return false;
    std::string why;
    // bytes is called only after the dialog is accepted, so a cancel never builds the table or the
    // image; why is filled in when the write fails.
    if (!SaveBytesToFile(dialog.FileName, bytes(), why)) {
        QMessageBox::warning(view->window(), view->window()->windowTitle(),
                             QString::fromStdString("The plot could not be saved to " + dialog.FileName + ": " + why));
        return false;
    }
    return true;
}

std::string ChartPng(QChartView* view)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // grab renders the widget at its current size, so the image matches what is on screen.
    view->grab().save(&buffer, "PNG");
    return png.toStdString();
}
