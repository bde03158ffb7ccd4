// The scoreboard's panels and digits, the game's buttons, banners and pop-ups, drawn by code rather than stored as
// pictures. The art tools draw them into the desktop's files; the browser draws the very same
// pixels at start-up instead of downloading them, which keeps their smooth gradients whole where
// a small palette would band them. Only the lettering comes from a file: the art tools set it in
// the game's bold face and keep it as a grey coverage image under textures/lettering/.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace art {

// Where the words of a drawn image go. A mask is the size of its image; one with a second line
// of a colour of its own (a pop-up's points) holds that line's mask below the first.
struct Lettering {
    // How the words are set: fitted to capitals `cap` units tall, no wider than `maxWidth`,
    // `tracking` units between letters, the ink centred on (centreX, centreY) (the art tool); a
    // scoreboard digit, by the digits' own rule (the art tool); the label of a slate button, by
    // the buttons' rule (the text-art tool).
    enum class Setting { Fitted, Digit, SlateButton };
    std::string file;  // under textures/lettering/
    std::string text;
    int width = 0, height = 0;  // of the mask, in pixels
    Setting setting = Setting::Fitted;
    float cap = 0, maxWidth = 0, tracking = 0, centreX = 0, centreY = 0;
    // The second line, fitted as the first, centred on (centreX, secondCentreY); none if empty.
    std::string secondText;
    float secondCap = 0, secondMaxWidth = 0, secondCentreY = 0;
};

struct DrawnImage {
    std::string name;           // the texture's file name, as the scene names it
    int width = 0, height = 0;  // pixels
    std::string lettering;      // its lettering's file
    int letteringHeight = 0;    // pixels: the image's, or twice it for two lines
};

// The digits' ink, from the top of the tallest digit to the foot of the lowest, in units from the
// top of a digit image: the range of their colour gradient.
constexpr float digitInkTop = 3.5f, digitInkBottom = 48.5f;

const std::vector<Lettering>& letterings();
const std::vector<DrawnImage>& drawnImages();
// The drawn image of that name, or null.
const DrawnImage* findDrawnImage(const std::string& name);

// The image's pixels, RGBA rows from the top, drawn over its lettering: one coverage byte per
// pixel of the lettering's mask (width x letteringHeight), rows from the top (the grey file's
// values).
std::vector<uint8_t> drawImage(const DrawnImage& image, const std::vector<uint8_t>& lettering);

}  // namespace art
