// The panel's pictures as the window loads them from the resource library: their sizes, the key
// colour that the panel replaces with the button face, the palette, the margins the bevels need,
// and that the committed pictures are exactly what the artwork's drawing code produces.
#include "artwork.h"
#include "corvel/resources/resource_paths.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <set>

namespace {

using corvel::resources::IconPath;
using corvel::resources::PicturePath;

constexpr QRgb KeyColour = 0xFF00FFFF;

struct PictureCase {
    const char* name;
    int width;
    int height;
};

const PictureCase PanelPictures[] = {
    {"RUN_BUTTON", 41, 41},   {"IRQ_BUTTON", 41, 41},  {"NMI_BUTTON", 41, 41},     {"RESET_BUTTON", 41, 41},
    {"LOAD_BUTTON", 41, 41},  {"SAVE_BUTTON", 41, 41}, {"CAPTURE_BUTTON", 41, 41}, {"DEBUG_BUTTON", 41, 41},
    {"SETUP_BUTTON", 41, 41}, {"HELP_BUTTON", 41, 41}, {"QUIT_BUTTON", 41, 41},    {"RND_LED_OFF", 9, 9},
    {"RND_LED_GRN", 9, 9},    {"RND_LED_RED", 9, 9},   {"CORVEL_LOGO", 563, 394},  {"CORVEL_ICON", 32, 32},
};

QImage LoadStored(const QString& path) {
    QImage image(path);
    return image.isNull() ? image : image.convertToFormat(QImage::Format_ARGB32);
}

std::set<QRgb> SixteenColourPalette() {
    std::set<QRgb> colours;
    for (QRgb colour :
         {0x000000u, 0x000080u, 0x008000u, 0x008080u, 0x800000u, 0x800080u, 0x808000u, 0xC0C0C0u, 0x808080u,
          0x0000FFu, 0x00FF00u, 0x00FFFFu, 0xFF0000u, 0xFF00FFu, 0xFFFF00u, 0xFFFFFFu})
        colours.insert(0xFF000000u | colour);
    return colours;
}

TEST(PanelPictures, EachIsStoredAtItsSizeWithTheKeyColourAtItsTopLeft) {
    for (const PictureCase& picture : PanelPictures) {
        SCOPED_TRACE(picture.name);
        const QImage image = LoadStored(PicturePath(QString::fromLatin1(picture.name)));
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.width(), picture.width);
        EXPECT_EQ(image.height(), picture.height);
        EXPECT_EQ(image.pixel(0, 0), KeyColour);
    }
}

// A button shows its pixels (1, 1)-(40, 40) raised and (0, 0)-(39, 39) pressed, so its artwork
// keeps off the outermost ring; buttons and LEDs keep to the sixteen colours of the panel.
TEST(PanelPictures, ButtonsAndLedsUseTheSixteenColoursAndButtonsKeepTheirOuterRingClear) {
    const std::set<QRgb> palette = SixteenColourPalette();
    for (const PictureCase& picture : PanelPictures) {
        if (picture.width > 41) continue;
        SCOPED_TRACE(picture.name);
        const QImage image = LoadStored(PicturePath(QString::fromLatin1(picture.name)));
        ASSERT_FALSE(image.isNull());
        int artworkPixels = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb colour = image.pixel(x, y);
                EXPECT_TRUE(palette.count(colour)) << "pixel " << x << "," << y;
                const bool outerRing = x == 0 || y == 0 || x == image.width() - 1 || y == image.height() - 1;
                if (picture.width == 41 && outerRing) {
                    EXPECT_EQ(colour, KeyColour) << "pixel " << x << "," << y;
                }
                if (colour != KeyColour) ++artworkPixels;
            }
        }
        EXPECT_GT(artworkPixels, image.width() * image.height() / 8);
    }
}

// Keying repaints every pixel of the key colour, so the logo's black field and lines must never
// hit it: a stray pixel would show the button face in the middle of the title picture.
TEST(PanelPictures, LogoHoldsTheKeyColourOnlyAtItsTopLeftPixel) {
    const QImage logo = LoadStored(PicturePath(QStringLiteral("CORVEL_LOGO")));
    ASSERT_FALSE(logo.isNull());
    int keyPixels = 0;
    int litPixels = 0;
    for (int y = 0; y < logo.height(); ++y) {
        for (int x = 0; x < logo.width(); ++x) {
            const QRgb colour = logo.pixel(x, y);
            if (colour == KeyColour)
                ++keyPixels;
            else if (colour != 0xFF000000u && x < 561 && y < 385)
                ++litPixels;
        }
    }
    EXPECT_EQ(keyPixels, 1);
    EXPECT_GT(litPixels, 5000); // a drawing, not an empty black field
}

TEST(PanelPictures, CommittedPicturesAreWhatTheDrawingCodeProduces) {
    for (const auto& drawn : corvel::artwork::DrawPanelPictures()) {
        SCOPED_TRACE(drawn.name.toStdString());
        EXPECT_TRUE(LoadStored(PicturePath(drawn.name)) == drawn.image.convertToFormat(QImage::Format_ARGB32))
            << "run the regenerate-artwork target and commit resources/pictures";
    }
    for (const auto& drawn : corvel::artwork::DrawManualPictures()) {
        SCOPED_TRACE(drawn.name.toStdString());
        EXPECT_TRUE(LoadStored(QStringLiteral(":/manual/pictures/") + drawn.name + QStringLiteral(".png")) ==
                    drawn.image.convertToFormat(QImage::Format_ARGB32))
            << "run the regenerate-artwork target and commit docs/pictures";
    }
    for (int size : corvel::artwork::IconSizes()) {
        SCOPED_TRACE(size);
        const QImage stored = LoadStored(IconPath(size));
        ASSERT_FALSE(stored.isNull());
        EXPECT_EQ(stored.size(), QSize(size, size));
        EXPECT_EQ(qAlpha(stored.pixel(0, 0)), 0); // the icon's corners show the desktop behind it
        EXPECT_TRUE(stored == corvel::artwork::DrawIcon(size).convertToFormat(QImage::Format_ARGB32));
    }
}

// The help window shows the manual from the resource library: every page's relative links,
// pictures and anchors must resolve there, as they do in the installed documentation folder.
TEST(Manual, EveryLinkAndPictureOfEveryPageResolvesInTheResourceLibrary) {
    const QDir manualFolder(QStringLiteral(":/manual"));
    const QStringList pages = manualFolder.entryList({QStringLiteral("*.html")}, QDir::Files);
    ASSERT_TRUE(pages.contains(QStringLiteral("manual.html")));
    ASSERT_TRUE(QFile::exists(corvel::resources::ManualUrl().toString().mid(3))); // qrc:/x is :/x
    const QRegularExpression link(QStringLiteral("(?:href|src)=\"([^\"]*)\""));
    for (const QString& page : pages) {
        QFile pageFile(manualFolder.filePath(page));
        ASSERT_TRUE(pageFile.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(pageFile.readAll());
        for (auto match = link.globalMatch(text); match.hasNext();) {
            const QString target = match.next().captured(1);
            if (target.contains(QLatin1Char(':'))) continue; // another site or scheme
            const QString file = target.section(QLatin1Char('#'), 0, 0);
            const QString anchor = target.section(QLatin1Char('#'), 1);
            const QString path = manualFolder.filePath(file.isEmpty() ? page : file);
            EXPECT_TRUE(QFile::exists(path)) << page.toStdString() << ": " << target.toStdString();
            if (anchor.isEmpty() || !QFile::exists(path)) continue;
            QFile targetFile(path);
            ASSERT_TRUE(targetFile.open(QIODevice::ReadOnly));
            const QString targetText = QString::fromUtf8(targetFile.readAll());
            EXPECT_TRUE(targetText.contains(QStringLiteral("id=\"%1\"").arg(anchor)) ||
                        targetText.contains(QStringLiteral("name=\"%1\"").arg(anchor)))
                << page.toStdString() << ": " << target.toStdString();
        }
    }
}

} // namespace
