#pragma once

// The picture's menu, beside Run and Stop: "Save Picture..." (Ctrl+S) writes what the
// window shows as a PNG file, "Load Palette..." (Ctrl+O) recolours the picture from a
// palette file. The right button on the picture, or the Menu key, opens it.

class TForm1;

void AddPictureMenu(TForm1* form);

// What the two items do.
void SavePicture();
void LoadPictureColours();
