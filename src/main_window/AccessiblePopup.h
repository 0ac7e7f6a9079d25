// A popup menu as a screen reader sees it, named by what it is for. Qt's own interface names a
// popup by the row it shows where AT-SPI is the bridge (Linux, BSD), so "Encoding:" reads as
// "ISOLatin1"; this one takes the popup's accessible name and keeps the row as its value.
#pragma once

namespace zaldora {

// Makes every QComboBox that has an accessible name use the interface above. Once per run;
// later calls do nothing.
void nameAccessiblePopupsByPurpose();

} // namespace zaldora
