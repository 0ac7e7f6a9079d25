/*
 * Builds and drives the main import window. createControls walks a table of rows: std::visit picks
 * the makeControl overload by the type of each row's member pointer, stores the new control in
 * that member, then names, sizes, places and tooltips it. Afterwards labels become buddies and
 * accessible names of their fields, the grid gets its model, a progress strip and a growth timer,
 * and a LivePlan watches the fields that shape the templates. formSettings and showSettings carry
 * the form's state to and from a ConversionSettings, matching the mapping fields by fieldTable's
 * index. The constructor needs the menu bar and the central FormArea in place before
 * createControls runs.
 */
#include "main_window/Fenster1.h"

#include "conversion/ReadingOptions.h"
#include "csv_input/BackgroundLoad.h"
#include "main_window/AccessiblePopup.h"
#include "main_window/FormLayout.h"
#include "main_window/GridModel.h"
#include "main_window/LivePlan.h"
#include "main_window/LoadProgressStrip.h"
#include "main_window/PlatformLook.h"

#include <QComboBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <variant>
#include <vector>

namespace zaldora {

namespace {

// Shorthands for the lock combinations that the control table passes to FormArea::place as its
// edges.
constexpr unsigned LeftTop = LockLeft | LockTop;
constexpr unsigned TopRight = LockTop | LockRight;
constexpr unsigned RightBottom = LockRight | LockBottom;
constexpr unsigned LeftBottom = LockLeft | LockBottom;
constexpr unsigned AllEdges = LockLeft | LockTop | LockRight | LockBottom;

// Sizes given in the form are points; the form's geometry is in the same unit, so a font
// size in points is set as a pixel size to keep text and boxes in proportion everywhere.
void setFontSize(QWidget* control, int points)
{
    // A size of 0 or less, as the table gives for controls that keep the system's font, leaves the
    // font untouched.
    if (points <= 0)
        return;
    QFont font = control->font();
    font.setPixelSize(points);
    control->setFont(font);
}

// A one-line label keeps its box. Where the platform's font is wider than the one the form
// was drawn with, its size steps down until the text fits, so that nothing is clipped.
void fitOneLineLabel(QLabel* label)
{
    constexpr int smallest = 9;
    QFont font = label->font();
    // A font set in points has no pixel size, so the resolved size is used as the starting point.
    int size = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
    // A mnemonic marker is not shown.
    const QString shown = QString(label->text()).remove(QLatin1Char('&'));
    // The loop stops at 9 pixels even if the text still does not fit: a 12-pixel caption that is
    // too wide is tried at 11, 10 and then 9 and stays at 9.
    while (size > smallest && QFontMetrics(font).horizontalAdvance(shown) > label->width()) {
        font.setPixelSize(--size);
        // Each step is applied to the label at once, so the label ends with the last size tried.
        label->setFont(font);
    }
}

// The instruction shown by StaticText5, a word-wrapped label at 9 pixels that is not size-fitted.
constexpr const char* instructionText =
    ("Die Daten müssen im csv-Format (oder zumindest in einem reinen Texformat) vorliegen und "
     "diese Datei dann mit \"CSV-Datei auswählen\" ausgewählt werden. Danach erscheint in der "
     "Listbox unten der Inhalt der Datei. Da kann man ermitteln, in welcher Spalte welcher "
     "Datentyp ist und die Nummer der Spalte rechts eintragen. Danach das Auftragskonto "
     "einstellen, für das die Vorlagen gelten sollen und dann auf \"Vorlagendatei speichern\" "
     "klicken. Die erzeugte Datei dann in Zaldora über Ablage/Importieren/Vorlagen importieren.");

// The form's controls in the order they are created, each with the member that holds it.
// Sizes and places are in points of the design size; a font size of 0 keeps the system's.
using ControlSlot =
    std::variant<QPushButton * Fenster1::*, QLabel * Fenster1::*, QLineEdit * Fenster1::*,
                 QComboBox * Fenster1::*, QTableView * Fenster1::*>;

// How a label's text is aligned; MultiLine also turns on word wrap, and createControls then skips
// the one-line fitting.
enum class Text { Left, Right, MultiLine };

// One row of the control table; the type held in slot selects the makeControl overload that builds
// the control.
struct ControlRow {
    ControlSlot slot;
    const char* name;
    // Place and size in points of the design size, handed to FormArea::place.
    QRect rect;
    // Lock flags for FormArea::place.
    unsigned edges;
    // Position in the Tab chain. Only controls that take focus join it, and rows sharing an index
    // keep their table order.
    int tabIndex;
    // A text field's first content, or a caption; a button's is written with its mnemonic
    // marker ("&Ende"), which the platform may not show.
    const char* text;
    // Pixel size set through setFontSize; 0 keeps the control's font.
    int fontSize;
    // Only the makeControl overload for labels reads it.
    Text textStyle;
    const char* toolTip; // a mapping field's comes from the field table
};

// Each field and popup with the label that names it. The label is its buddy: a screen
// reader names the control by it, and off macOS Alt with the label's underlined letter moves
// there. The letters avoid those of the buttons and menus (A, B, C, D, E, O, P, V); where two
// labels share one, pressing it again goes on to the next.
constexpr std::pair<const char*, const char*> labelBuddies[] = {
    {"Label1", "ed_vorlage"},    {"Label2", "ed_klient"},          {"Label14", "ed_iban"},
    {"Label3", "ed_bic"},        {"Label4", "ed_betreff"},         {"Label6", "ed_betrag"},
    {"Label5", "ed_typ"},        {"Label7", "ed_end2end"},         {"Label8", "ed_mandref"},
    {"Label9", "ed_manddatum"},  {"Label16", "ed_folge"},          {"Label17", "ed_creditorid"},
    {"Label10", "ed_separator"}, {"Label12", "ed_ignore"},         {"Label11", "ed_startpos"},
    {"Label13", "ed_breite"},    {"StaticText21", "pop_Encoding"}, {"StaticText2", "pop_konten"},
};

// A multi-line label keeps its box as well: its font steps down until every line fits its
// width and all lines its height, so that no line wraps or is cut off.
void fitMultiLineLabel(QLabel* label)
{
    // The loop stops at 7 pixels even if the text still does not fit.
    constexpr int smallest = 7;
    QFont font = label->font();
    int size = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
    // Lines come only from explicit line breaks, and each one must fit the width by itself, so
    // word wrap never has to break one.
    const QStringList lines = label->text().split(QLatin1Char('\n'));
    const auto fits = [&](const QFont& candidate) {
        const QFontMetrics metrics(candidate);
        for (const QString& line : lines) {
            // The test uses contentsRect, the area inside the label's frame and margins.
            if (metrics.horizontalAdvance(line) > label->contentsRect().width())
                return false;
        }
        // The height test: two lines at a line spacing of 13 pixels need 26 pixels of contents
        // height.
        return metrics.lineSpacing() * lines.size() <= label->contentsRect().height();
    };
    while (size > smallest && !fits(font)) {
        font.setPixelSize(--size);
        label->setFont(font);
    }
}

// The unused member pointer only selects this overload; the caller stores the result.
QPushButton* makeControl(const ControlRow& row, QWidget* form, QPushButton* Fenster1::*)
{
    auto* control = new QPushButton(platformCaption(QString::fromUtf8(row.text)), form);
    // The button is neither the default nor an auto-default button, so it does not claim Return.
    control->setAutoDefault(false);
    control->setDefault(false);
    // As on macOS, buttons stay out of the Tab chain and a click leaves the focus where the
    // typing was: "1 Tab 2" goes from field to field, and Space at start cannot quit.
    control->setFocusPolicy(Qt::NoFocus);
    return control;
}

QLabel* makeControl(const ControlRow& row, QWidget* form, QLabel* Fenster1::*)
{
    // A label that names a field carries the field's mnemonic marker.
    auto* control = new QLabel(platformCaption(QString::fromUtf8(row.text)), form);
    // Labels allow no text selection, and a QLabel's default NoFocus policy keeps them out of the
    // Tab chain.
    control->setTextInteractionFlags(Qt::NoTextInteraction);
    switch (row.textStyle) {
    case Text::Left:
        control->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        break;
    case Text::Right:
        control->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        break;
    case Text::MultiLine:
        control->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // Word wrap also makes createControls skip fitOneLineLabel for this label.
        control->setWordWrap(true);
        break;
    }
    return control;
}

QLineEdit* makeControl(const ControlRow& row, QWidget* form, QLineEdit* Fenster1::*)
{
    // The table's text becomes the field's first content, for example ";" for ed_separator.
    auto* control = new QLineEdit(QString::fromUtf8(row.text), form);
    control->setFrame(true);
    return control;
}

QComboBox* makeControl(const ControlRow&, QWidget* form, QComboBox* Fenster1::*)
{
    // Items come later: pop_Encoding is filled in createControls from encodingTable.
    return new QComboBox(form);
}

// Space between two rows of the grid's text, in pixels.
constexpr int rowMargin = 4;

QTableView* makeControl(const ControlRow&, QWidget* form, QTableView* Fenster1::*)
{
    auto* grid = new QTableView(form);
    grid->setGridStyle(Qt::DotLine);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The grid only shows the model's data; cells cannot be edited.
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setDragEnabled(false);
    grid->setSortingEnabled(false);
    grid->setWordWrap(false);
    // Hiding the vertical header leaves no column of row numbers.
    grid->verticalHeader()->hide();
    // Tab and Shift+Tab leave the grid, which may hold a million cells to step through; the
    // arrow keys move inside it.
    grid->setTabKeyNavigation(false);
    // Rows as high as a line of text and a small margin, like a list box's. A fixed height
    // costs nothing per row, where fitting each row to its contents would measure them all.
    const int rowHeight = grid->fontMetrics().height() + rowMargin;
    // Fixed mode keeps every row at the default height without measuring any of them.
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The minimum is set to the same height so that the default is not held above it; a font
    // height of 14 pixels gives rows of 18.
    grid->verticalHeader()->setMinimumSectionSize(rowHeight);
    grid->verticalHeader()->setDefaultSectionSize(rowHeight);
    // Column widths can be dragged by the user, and ed_breite's value sets them after loading.
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // The last column is not stretched, so columns wider than the view lead to the horizontal
    // scroll bar.
    grid->horizontalHeader()->setStretchLastSection(false);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    return grid;
}

} // namespace

// CustomizeWindowHint keeps only the hints named, so the window has a title, a close button and a
// minimize button but no maximize button.
Fenster1::Fenster1(Fenster1Services services, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                              | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint),
      zeilen(std::make_unique<PiecedLines>()), m_services(std::move(services))
{
    setObjectName(QStringLiteral("Fenster1"));
    // The menu bar comes first, so its height is known when the window is sized below.
    AttachMenuBar();
    setWindowTitle(QStringLiteral("Zaldora CSV-Import für Vorlagen v1.0.1"));
    setMaximumSize(32000, 32000);
    setAcceptDrops(true);

    // The FormArea is given the design size in which the table's rectangles are stated.
    auto* form = new FormArea(QSize(designWidth, designHeight), this);
    form->setObjectName(QStringLiteral("formArea"));
    form->setMinimumSize(minimumWidth, minimumHeight);
    setCentralWidget(form);
    // createControls reads centralWidget(), so the form must be set as the central widget first.
    createControls();
    // A menu bar drawn inside the window adds its height; a native bar, as on macOS, takes none of
    // the window's height.
    resize(designWidth, designHeight
                            + (menuWidget() != nullptr && !menuBar()->isNativeMenuBar()
                                   ? menuBar()->sizeHint().height()
                                   : 0));
    // Menu handlers are added once the controls they use exist.
    AddMenuHandlers();
    createProfileNote();
}

Fenster1::~Fenster1()
{
    // The loading threads end before the window they report to.
    m_load.reset();
    // Loads being retired are cleared as well, after the current one.
    m_retiringLoads.clear();
}

void Fenster1::createControls()
{
    // In the window, since the table names its private members.
    static const ControlRow controlRows[] = {
        {&Fenster1::btn_quit,
         "btn_quit",
         {740, 526, 69, 20},
         RightBottom,
         0,
         "&Ende",
         12,
         Text::Left,
         "Beendet das Programm"},
        {&Fenster1::btn_save,
         "btn_save",
         {541, 526, 178, 20},
         RightBottom,
         1,
         "&Vorlagendatei speichern",
         12,
         Text::Left,
         "Damit werden die Buchungen an Zaldora übertragen und in die Kontenmappe importiert."},
        {&Fenster1::btn_datei,
         "btn_datei",
         {19, 231, 146, 20},
         LockNone,
         2,
         "&CSV-Datei auswählen",
         12,
         Text::Left,
         "Hiermit können Sie die zu importierende Datei auswählen."},
        {&Fenster1::StaticText1,
         "StaticText1",
         {20, 14, 353, 20},
         LockNone,
         3,
         "Import von Vorlagen nach Zaldora (ab 6.0.3)",
         12,
         Text::Left,
         nullptr},
        {&Fenster1::StaticText2,
         "StaticText2",
         {20, 199, 231, 20},
         LockNone,
         5,
         "Auftrags&konto in Zaldora Kontenmappe:",
         12,
         Text::Left,
         nullptr},
        {&Fenster1::StaticText3,
         "StaticText3",
         {178, 179, 253, 20},
         LockNone,
         6,
         "",
         12,
         Text::Left,
         nullptr},
        {&Fenster1::StaticText5,
         "StaticText5",
         {19, 35, 261, 109},
         LockNone,
         8,
         instructionText,
         9,
         Text::MultiLine,
         nullptr},
        {&Fenster1::Listbox1,
         "Listbox1",
         {19, 276, 790, 208},
         AllEdges,
         12,
         "",
         0,
         Text::Left,
         nullptr},
        {&Fenster1::ed_vorlage,
         "ed_vorlage",
         {490, 36, 68, 22},
         TopRight,
         0,
         "",
         0,
         Text::Left,
         nullptr},
        {&Fenster1::Label1,
         "Label1",
         {372, 36, 115, 20},
         TopRight,
         11,
         "Vorlagenna&me(*):",
         0,
         Text::Right,
         nullptr},
        {&Fenster1::StaticText11,
         "StaticText11",
         {348, 14, 353, 20},
         TopRight,
         12,
         "Hier die Spaltennummern eintragen:",
         12,
         Text::Left,
         nullptr},
        {&Fenster1::ed_klient,
         "ed_klient",
         {490, 60, 68, 22},
         TopRight,
         1,
         "",
         0,
         Text::Left,
         nullptr},
        {&Fenster1::Label2,
         "Label2",
         {385, 61, 100, 20},
         TopRight,
         14,
         "&Klientenname:",
         0,
         Text::Right,
         nullptr},
        {&Fenster1::Label3,
         "Label3",
         {366, 108, 119, 20},
         TopRight,
         15,
         "BIC/B&LZ (*):",
         0,
         Text::Right,
         nullptr},
        {&Fenster1::ed_bic, "ed_bic", {490, 107, 68, 22}, TopRight, 3, "", 0, Text::Left, nullptr},
        {&Fenster1::ed_betreff,
         "ed_betreff",
         {490, 131, 68, 22},
         TopRight,
         4,
         "",
         0,
         Text::Left,
         nullptr},
        {&Fenster1::Label4,
         "Label4",
         {415, 132, 70, 20},
         TopRight,
         18,
         "Betre&ff (*):",
         0,
         Text::Right,
         nullptr},
        {&Fenster1::ed_typ, "ed_typ", {731, 35, 68, 22}, TopRight, 6, "", 0, Text::Left, nullptr},
        {&Fenster1::Label5,
         "Label5",
         {637, 37, 91, 20},
         TopRight,
         20,
         "T&yp (*):",
         0,
         Text::Right,
         nullptr},
        {&Fenster1::ed_betrag,
         "ed_betrag",
         {490, 155, 68, 22},
         TopRight,
         5,
         "",
         0,
         Text::Left,
         nullptr},
        {&Fenster1::Label6,
         "Label6",
         {417, 156, 70, 20},
         TopRight,
         22,
         "Betra&g (*):",
         0,
         Text::Right,
         nullptr},
        {&Fenster1::ed_end2end,
         "ed_end2end",
         {731, 59, 68, 22},
         TopRight,
         7,
         "",
         0,
         Text::Left,
         nullptr},
        {&Fenster1::Label7,
         "Label7",
         {614, 61, 114, 20},
         TopRight,
         24,
         "End&2End-ID (*):",
         0,
         Text::Right,
         nullptr},
        {&Fenster1::Label8,
         "Label8",
         {578, 85, 150, 20},
         TopRight,
         25,
         "Mandats-Referen&z (*):",
         0,
         Text::Right,
         nullptr},
        {&Fenster1::ed_mandref,
         "ed_mandref",
         {731, 83, 68, 22},
         LockRight,
         8,
         "",
         0,
         Text::Left,
         nullptr},
        {&Fenster1::ed_manddatum,
         "ed_manddatum",
         {731, 107, 68, 22},
         TopRight,
         9,
         "",
         0,
         Text::Left,
         nullptr},
        {&Fenster1::Label9,
         "Label9",
         {588, 109, 140, 20},
         TopRight,
         28,
         "Mandats-Dat&um (*):",
         0,
         Text::Right,
         nullptr},
        {&Fenster1::ed_separator,
         "ed_separator",
         {731, 187, 68, 22},
         TopRight,
         11,
         ";",
         0,
         Text::Left,
         "Trennzeichen"},
        {&Fenster1::Label10,
         "Label10",
         {637, 187, 91, 20},
         TopRight,
         30,
         "Trennzeic&hen:",
         0,
         Text::Right,
         nullptr},
        {&Fenster1::StaticText51,
         "StaticText51",
         {731, 209, 88, 27},
         TopRight,
         31,
         "", // how to type a backslash here: set once the controls exist, per platform
         9,
         Text::MultiLine,
         nullptr},
        {&Fenster1::ed_startpos,
         "ed_startpos",
         {249, 496, 59, 22},
         LeftBottom,
         14,
         "",
         0,
         Text::Left,
         "Hier kann man eine Zeichenkette angeben, ab der der Inhalt der Datei erst beachtet "
         "werden "
         "soll.\nAlle Zeichen vor dem Vorkommen dieser Zeichenkette werden ignoriert.\n"
         "Die letzte Zeile, die den Text enthält, gilt als Überschrift; umgewandelt werden die "
         "Zeilen "
         "danach.\nGroß- und Kleinschreibung zählen."},
        {&Fenster1::Label11,
         "Label11",
         {161, 496, 90, 20},
         LeftBottom,
         33,
         "Date&nanfang:",
         0,
         Text::Left,
         "Hier kann man eine Zeichenkette angeben, ab der der Inhalt der Datei erst beachtet "
         "werden "
         "soll. Alle Zeichen vor dem Vorkommen dieser Zeichenkette werden ignoriert."},
        {&Fenster1::ed_ignore,
         "ed_ignore",
         {92, 496, 54, 22},
         LeftBottom,
         13,
         "",
         0,
         Text::Left,
         "Hier kann man einen Text eingeben, der beim Importieren ignoriert werden soll.\n"
         "Jede Zeile, die den Text enthält, ergibt keine Vorlage.\nGroß- und Kleinschreibung "
         "zählen."},
        {&Fenster1::Label12,
         "Label12",
         {20, 496, 70, 20},
         LeftBottom,
         35,
         "&Ignorieren:",
         0,
         Text::Left,
         "Hier kann man einen Text eingeben, der beim Importieren ignoriert werden soll."},
        {&Fenster1::ed_breite,
         "ed_breite",
         {413, 496, 52, 22},
         LeftBottom,
         15,
         "",
         0,
         Text::Left,
         nullptr},
        {&Fenster1::Label13,
         "Label13",
         {324, 496, 90, 20},
         LeftBottom,
         37,
         "Spal&tenbreite:",
         0,
         Text::Left,
         "Hier kann man festlegen, wie breit jede Spalte nach dem Einladen angezeigt werden soll."},
        {&Fenster1::PushButton1,
         "PushButton1",
         {650, 244, 159, 20},
         LeftTop,
         39,
         "&Datei erneut einlesen",
         0,
         Text::Left,
         "Datei erneut einlesen"},
        {&Fenster1::StaticText21,
         "StaticText21",
         {372, 245, 68, 20},
         LockNone,
         41,
         "E&ncoding:",
         12,
         Text::Left,
         "Hier kann festgelegt werden, in welchem Encoding die Importdatei vorliegt."},
        {&Fenster1::pop_Encoding,
         "pop_Encoding",
         {438, 243, 187, 20},
         LeftTop,
         42,
         "",
         0,
         Text::Left,
         nullptr},
        {&Fenster1::ed_iban, "ed_iban", {490, 83, 68, 22}, TopRight, 2, "", 0, Text::Left, nullptr},
        {&Fenster1::Label14,
         "Label14",
         {344, 84, 141, 20},
         TopRight,
         44,
         "&IBAN:",
         0,
         Text::Right,
         nullptr},
        {&Fenster1::pop_konten,
         "pop_konten",
         {257, 197, 240, 20},
         LeftTop,
         48,
         "",
         0,
         Text::Left,
         "Hier kann das Konto aus der geöffneten Zaldora-Kontenmappe ausgewählt werden, in das "
         "importiert werden soll."},
        {&Fenster1::ed_folge,
         "ed_folge",
         {731, 131, 68, 22},
         TopRight,
         10,
         "",
         0,
         Text::Left,
         nullptr},
        {&Fenster1::Label16,
         "Label16",
         {594, 132, 134, 20},
         TopRight,
         50,
         "Last&schriftfolge (*):",
         0,
         Text::Right,
         nullptr},
        {&Fenster1::ed_creditorid,
         "ed_creditorid",
         {731, 155, 68, 22},
         TopRight,
         51,
         "",
         0,
         Text::Left,
         nullptr},
        {&Fenster1::Label17,
         "Label17",
         {594, 156, 134, 20},
         TopRight,
         52,
         "Credi&tor-ID (*):",
         0,
         Text::Right,
         nullptr},
    };

    // The constructor installed the FormArea as the central widget before calling this.
    auto* form = static_cast<FormArea*>(centralWidget());
    // Pairs of tab index and control, collected only for controls that take focus.
    std::vector<std::pair<int, QWidget*>> keyboardOrder;

    for (const ControlRow& row : controlRows) {
        // The generic lambda is instantiated for each pointer type, and each call stores the
        // control in the member it names, so every member in the table is set once the loop ends.
        QWidget* control = std::visit(
            [&](auto slot) -> QWidget* {
                auto* made = makeControl(row, form, slot);
                this->*slot = made;
                return made;
            },
            row.slot);
        // labelBuddies, mappingFields and fieldTable find the controls by this object name.
        control->setObjectName(QString::fromUtf8(row.name));
        setFontSize(control, row.fontSize);
        // Placement comes before fitting, because fitOneLineLabel measures against the label's
        // placed width.
        form->place(control, row.rect, row.edges);
        // Word-wrapped labels are skipped here; StaticText51 is fitted further down, once its text
        // is set.
        if (auto* label = qobject_cast<QLabel*>(control); label != nullptr && !label->wordWrap())
            fitOneLineLabel(label);
        const char* toolTip = row.toolTip;
        // A mapping field's tooltip from fieldTable replaces the row's own; an empty one there
        // keeps the row's, and if several entries match, the last one wins.
        for (const FieldInfo& info : fieldTable) {
            if (info.control == row.name && !info.toolTip.empty())
                toolTip = info.toolTip.data();
        }
        if (toolTip != nullptr)
            control->setToolTip(QString::fromUtf8(toolTip));
        // Buttons and labels have NoFocus and stay out; line edits, popups and the grid join the
        // Tab chain.
        if (control->focusPolicy() != Qt::NoFocus)
            keyboardOrder.emplace_back(row.tabIndex, control);
    }

    // The factory is installed only where popupsNeedAccessibleNames says so, while the accessible
    // names below are set on every platform.
    if (popupsNeedAccessibleNames())
        nameAccessiblePopupsByPurpose();
    // The results of findChild are not checked, so each name in labelBuddies must match a row's
    // name.
    for (const auto& [labelName, controlName] : labelBuddies) {
        auto* label = form->findChild<QLabel*>(QString::fromUtf8(labelName));
        auto* named = form->findChild<QWidget*>(QString::fromUtf8(controlName));
        label->setBuddy(named);
        // Set outright, so that every platform's bridge reads it: some name a popup by the
        // row it shows.
        QString name = label->text();
        // Mnemonic markers are dropped from the spoken name, so "T&yp (*):" becomes "Typ (*):".
        name.remove(QLatin1Char('&'));
        named->setAccessibleName(name);
    }
    Listbox1->setAccessibleName(QStringLiteral("Inhalt der Quelldatei"));
    // The escaped backslash puts the two characters \t into the hint, which tells how to enter a
    // tab as the separator.
    StaticText51->setText(QStringLiteral("\\t für Tab\n") + backslashKeyHint());
    // The label is fitted only now, because its text was empty until the line above.
    fitMultiLineLabel(StaticText51);

    // The model is a child of the window, which deletes it.
    m_gridModel = new GridModel(this);
    Listbox1->setModel(m_gridModel);
    // Along the grid's foot, over its last rows, while a load runs in the background.
    m_loadStrip = new LoadProgressStrip(form);
    // The timer fires once per start, and a timeout that comes while m_load holds no load does
    // nothing.
    m_growGrid = new QTimer(this);
    m_growGrid->setSingleShot(true);
    connect(m_growGrid, &QTimer::timeout, this, [this] {
        if (m_load != nullptr)
            growGrid();
    });
    // The grid spans x 19 to 809 and y 276 to 484; the strip covers x 20 to 808 and y 457 to 483,
    // one point inside the grid's sides and foot, and it keeps the grid's left, right and bottom
    // locks.
    form->place(m_loadStrip, QRect(20, 457, 788, 26), LockLeft | LockRight | LockBottom);
    // The strip's cancel request ends the running load through cancelLoad.
    connect(m_loadStrip, &LoadProgressStrip::cancelRequested, this, &Fenster1::cancelLoad);
    // Everything that shapes the templates, apart from the load itself.
    m_livePlan = new LivePlan([this] { return formSettings(); }, this);
    // The mapping fields, the start marker, the ignore text and the account popup are watched;
    // ed_separator and pop_Encoding are not watched here.
    for (QLineEdit* field : mappingFields())
        m_livePlan->watch(field);
    m_livePlan->watch(ed_startpos);
    m_livePlan->watch(ed_ignore);
    m_livePlan->watch(pop_konten);
    // The grid model follows the same plan that drives the heading line.
    m_gridModel->followPlan(m_livePlan);
    // Under Datenanfang: which line is the heading, and why.
    m_headingLine = new QLabel(form);
    m_headingLine->setObjectName(QStringLiteral("lbl_datenanfang"));
    setFontSize(m_headingLine, 9);
    m_headingLine->setTextInteractionFlags(Qt::NoTextInteraction);
    m_headingLine->setWordWrap(true);
    m_headingLine->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The label spans x 20 to 535, which stops short of btn_save at 541.
    form->place(m_headingLine, QRect(20, 521, 515, 30), LockLeft | LockBottom);
    // The heading line is shown again after each change to the plan.
    connect(m_livePlan, &LivePlan::changed, this, &Fenster1::showHeadingLine);
    connectGridHeadings();
    // Items are added in encodingTable's order, so a popup row is the index that formSettings
    // stores as encodingRow.
    for (const EncodingInfo& encoding : encodingTable)
        pop_Encoding->addItem(
            QString::fromUtf8(encoding.name.data(), static_cast<qsizetype>(encoding.name.size())));
    // Row 0 is the first entry of encodingTable.
    pop_Encoding->setCurrentIndex(0);

    // Focus follows the tab indices; controls sharing an index keep their creation order.
    std::stable_sort(keyboardOrder.begin(), keyboardOrder.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // Each control is chained to the next: ed_vorlage at 0 and ed_klient at 1 start the chain,
    // Listbox1 at 12 comes between ed_separator at 11 and ed_ignore at 13, and ed_creditorid at 51
    // ends it. ed_vorlage is the only focusable control at 0, so it receives the first focus.
    for (std::size_t i = 1; i < keyboardOrder.size(); ++i)
        setTabOrder(keyboardOrder[i - 1].second, keyboardOrder[i].second);
    // Typing starts in the first mapping field, whatever the platform would pick.
    if (!keyboardOrder.empty())
        keyboardOrder.front().second->setFocus(Qt::OtherFocusReason);

    // The buttons are connected last, after everything their actions use exists.
    connect(btn_quit, &QPushButton::clicked, this, &Fenster1::btn_quit_Action);
    connect(btn_save, &QPushButton::clicked, this, &Fenster1::btn_save_Action);
    connect(btn_datei, &QPushButton::clicked, this, &Fenster1::btn_datei_Action);
    connect(PushButton1, &QPushButton::clicked, this, &Fenster1::PushButton1_Action);
}

// Fields are found by the object names in fieldTable, among the form's direct children only, in
// fieldTable's order. A name that matches no line edit leaves nullptr in its slot, so each control
// named in fieldTable must be a line edit made in createControls.
std::array<QLineEdit*, fieldCount> Fenster1::mappingFields() const
{
    std::array<QLineEdit*, fieldCount> fields{};
    for (std::size_t i = 0; i < fieldCount; ++i) {
        const std::string_view name = fieldTable[i].control;
        fields[i] = centralWidget()->findChild<QLineEdit*>(
            QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())),
            Qt::FindDirectChildrenOnly);
    }
    return fields;
}

ConversionSettings Fenster1::formSettings() const
{
    ConversionSettings settings;
    const auto fields = mappingFields();
    // Column texts are stored under the same index as their fieldTable entry.
    for (std::size_t i = 0; i < fieldCount; ++i)
        settings.columns[i] = fields[i]->text();
    settings.separator = ed_separator->text();
    // currentIndex is -1 when no entry is selected.
    settings.encodingRow = pop_Encoding->currentIndex();
    settings.startMarker = ed_startpos->text();
    settings.ignoreText = ed_ignore->text();
    // The account is stored as the popup's shown text, not as its index.
    settings.account = pop_konten->currentText();
    // Reading options are copied through member pointers from m_options, not from any control.
    for (const ReadingOption& option : readingOptions)
        settings.*option.member = m_options.*option.member;
    return settings;
}

void Fenster1::showSettings(const ConversionSettings& settings)
{
    const auto fields = mappingFields();
    for (std::size_t i = 0; i < fieldCount; ++i) {
        // Only fields whose text differs are set; the others keep their cursor and editing state.
        if (fields[i]->text() != settings.columns[i])
            fields[i]->setText(settings.columns[i]);
    }
    if (ed_separator->text() != settings.separator)
        ed_separator->setText(settings.separator);
    // A row out of range, such as -1 or one past the last entry, clears the selection instead.
    pop_Encoding->setCurrentIndex(settings.encodingRow >= 0
                                          && settings.encodingRow < pop_Encoding->count()
                                      ? settings.encodingRow
                                      : -1);
    if (ed_startpos->text() != settings.startMarker)
        ed_startpos->setText(settings.startMarker);
    if (ed_ignore->text() != settings.ignoreText)
        ed_ignore->setText(settings.ignoreText);
    // Reading options are copied into m_options and then shown through showReadingOptions.
    for (const ReadingOption& option : readingOptions)
        m_options.*option.member = settings.*option.member;
    showReadingOptions();
}

// Quitting goes through Programmende.
void Fenster1::btn_quit_Action() { Programmende(); }

} // namespace zaldora
