// Writes the panel pictures and the desktop icons as PNG files:
//   corvel-artwork PICTURES_DIR ICONS_DIR MANUAL_PICTURES_DIR
// PICTURES_DIR receives NAME.png for every panel picture, ICONS_DIR corvel-SIZE.png per icon size,
// MANUAL_PICTURES_DIR the manual's pictures.
#include "artwork.h"

#include <QDir>
#include <QGuiApplication>
#include <cstdio>

int main(int argc, char** argv) {
    // The debugger's picture draws text in the window's font, which needs the font database.
    QGuiApplication application(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: corvel-artwork PICTURES_DIR ICONS_DIR MANUAL_PICTURES_DIR\n");
        return 2;
    }
    const QString picturesFolder = QString::fromLocal8Bit(argv[1]);
    const QString iconsFolder = QString::fromLocal8Bit(argv[2]);
    const QString manualFolder = QString::fromLocal8Bit(argv[3]);
    if (!QDir().mkpath(picturesFolder) || !QDir().mkpath(iconsFolder) || !QDir().mkpath(manualFolder)) {
        std::fprintf(stderr, "corvel-artwork: cannot create the output folders\n");
        return 1;
    }
    bool allWritten = true;
    for (const auto& picture : corvel::artwork::DrawPanelPictures())
        allWritten &=
            picture.image.save(picturesFolder + QLatin1Char('/') + picture.name + QStringLiteral(".png"));
    for (const auto& picture : corvel::artwork::DrawManualPictures())
        allWritten &=
            picture.image.save(manualFolder + QLatin1Char('/') + picture.name + QStringLiteral(".png"));
    for (int size : corvel::artwork::IconSizes())
        allWritten &=
            corvel::artwork::DrawIcon(size).save(iconsFolder + QStringLiteral("/corvel-%1.png").arg(size));
    if (!allWritten) {
        std::fprintf(stderr, "corvel-artwork: a picture could not be written\n");
        return 1;
    }
    return 0;
}
