#include "ui/qt/PictureBitmaps.h"

#include <QCoreApplication>
#include <QDir>
#include <QStringList>
#include <cstddef>
#include <vector>

#include "platform/writefile.h"

namespace ui::qt {
namespace {

// A dialog's picture is a few kilobytes; 16 MiB holds a 2048 x 2048 one of 32-bit pixels unpacked.
constexpr std::size_t kPictureMaxBytes = 16 << 20;

QString& chosenFolder() {
    static QString folder;
    return folder;
}

QStringList bitmapFolders() {
    if (!chosenFolder().isEmpty()) return {chosenFolder()};
    // Beside the program or a few folders above it (the build tree keeps res/ at its top), or
    // where an install puts it.
    QStringList folders;
    QDir dir(QCoreApplication::applicationDirPath());
    for (int up = 0; up < 4; ++up) {
        folders << dir.filePath("res/bitmaps");
        if (!dir.cdUp()) break;
    }
    folders << QCoreApplication::applicationDirPath() + "/../share/tollbench/res/bitmaps";
    return folders;
}

}  // namespace

QImage pictureBitmap(int imageId) {
    if (imageId <= 0) return {};
    for (const QString& folder : bitmapFolders()) {
        for (const char* suffix : {".png", ".bmp"}) {
            const QString path = QDir(folder).filePath(QString::number(imageId) + suffix);
            // Through the program's file door: a link to a picture is read, and a FIFO in a
            // picture's place beside the program, or a file over the limit, is no picture and
            // never holds the window.
            std::vector<unsigned char> bytes;
            if (!platform::readWholeFile(path.toStdString(), bytes, kPictureMaxBytes)) continue;
            const QImage image = QImage::fromData(bytes.data(), static_cast<int>(bytes.size()));
            if (!image.isNull()) return image;
        }
    }
    return {};
}

void setBitmapFolder(const std::string& folder) {
    chosenFolder() = QString::fromStdString(folder);
}

}  // namespace ui::qt
