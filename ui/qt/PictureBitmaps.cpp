#include "ui/qt/PictureBitmaps.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace ui::qt {
namespace {

QString& chosenFolder() {
    static QString folder;
    return folder;
}

QStringList bitmapFolders() {
    if (!chosenFolder().isEmpty()) return {chosenFolder()};
    const QString program = QCoreApplication::applicationDirPath();
    return {program + "/res/bitmaps", program + "/../share/tollbench/res/bitmaps"};
}

}  // namespace

QImage pictureBitmap(int imageId) {
    if (imageId <= 0) return {};
    for (const QString& folder : bitmapFolders()) {
        for (const char* suffix : {".png", ".bmp"}) {
            const QString path = QDir(folder).filePath(QString::number(imageId) + suffix);
            if (!QFileInfo::exists(path)) continue;
            QImage image(path);
            if (!image.isNull()) return image;
        }
    }
    return {};
}

void setBitmapFolder(const std::string& folder) {
    chosenFolder() = QString::fromStdString(folder);
}

}  // namespace ui::qt
