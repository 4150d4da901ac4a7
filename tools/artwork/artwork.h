// The front panel's artwork, drawn in code: the eleven 41 x 41 button pictures, the three 9 x 9
// LEDs, the 563 x 394 title logo and the program icon. Every panel picture carries the key colour
// (cyan) at its top-left pixel and as its background, which the panel repaints with the user's
// button-face colour when it loads the picture.
#pragma once

#include <QImage>
#include <QString>
#include <vector>

namespace corvel::artwork {

// A picture and the resource name it is stored under ("RUN_BUTTON" is stored as RUN_BUTTON.png).
struct NamedPicture {
    QString name;
    QImage image;
};

// The button pictures, LEDs, logo and keyed icon of the panel, in a fixed order.
std::vector<NamedPicture> DrawPanelPictures();

// The manual's pictures: the buttons raised on a button face, the LEDs and the title picture as
// the window shows them (stored as NAME.png beside the manual).
std::vector<NamedPicture> DrawManualPictures();

// One button picture by resource name (for instance "RUN_BUTTON"); a null image for other names.
QImage DrawButtonPicture(const QString& name);

// The 9 x 9 LED: 0 off, 1 green, 2 red.
QImage DrawLedPicture(int colour);

// The title logo: a line drawing of the board on black, 563 x 394 with the key pixel at (0, 0).
QImage DrawLogo();

// The program icon at `size` pixels square (16 to 256) with a transparent background.
QImage DrawIcon(int size);

// The icon sizes installed into the desktop's icon theme.
std::vector<int> IconSizes();

} // namespace corvel::artwork
