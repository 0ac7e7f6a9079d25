#include "main_window/MainWindow.h"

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
#include <array>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace zaldora {

namespace {

constexpr unsigned LeftTop = LockLeft | LockTop;
constexpr unsigned TopRight = LockTop | LockRight;
constexpr unsigned RightBottom = LockRight | LockBottom;
constexpr unsigned LeftBottom = LockLeft | LockBottom;
constexpr unsigned AllEdges = LockLeft | LockTop | LockRight | LockBottom;

// Sizes given in the form are points; the form's geometry is in the same unit, so a font
// size in points is set as a pixel size to keep text and boxes in proportion everywhere.
void setFontSize(QWidget* control, int points)
{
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
    int size = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
    // A mnemonic marker is not shown.
    const QString shown = QString(label->text()).remove(QLatin1Char('&'));
    while (size > smallest && QFontMetrics(font).horizontalAdvance(shown) > label->width()) {
        font.setPixelSize(--size);
        label->setFont(font);
    }
}

constexpr const char* instructionText =
    ("Die Daten müssen im csv-Format (oder zumindest in einem reinen Texformat) vorliegen und "
     "diese Datei dann mit \"CSV-Datei auswählen\" ausgewählt werden. Danach erscheint in der "
     "Listbox unten der Inhalt der Datei. Da kann man ermitteln, in welcher Spalte welcher "
     "Datentyp ist und die Nummer der Spalte rechts eintragen. Danach das Auftragskonto "
     "einstellen, für das die Vorlagen gelten sollen und dann auf \"Vorlagendatei speichern\" "
     "klicken. Die erzeugte Datei dann in Zaldora über Ablage/Importieren/Vorlagen importieren.");

enum class Text { Left, Right, MultiLine };

// How a control of the form looks and where it stands. Sizes and places are in points of the
// design size; a font size of 0 keeps the system's.
struct ControlLook {
    std::string_view name;
    QRect rect;
    unsigned edges;
    int tabIndex; // its place in the keyboard order, should it take the focus
    // A text field's first content, or a caption; a button's is written with its mnemonic
    // marker ("&Ende"), which the platform may not show.
    const char* text;
    int fontSize;
    Text textStyle;
    std::string_view toolTip; // empty: none
};

// The form's controls apart from the field rows, in the order they are created, each with the
// member that holds it.
using ControlSlot =
    std::variant<QPushButton * MainWindow::*, QLabel * MainWindow::*, QLineEdit * MainWindow::*,
                 QComboBox * MainWindow::*, QTableView * MainWindow::*>;

struct ControlRow {
    ControlSlot slot;
    ControlLook look;
};

// A mapping field's row of the form: its text field, called and described as the field table
// says, and to its left the label that names it, keeping to the form's top right corner.
struct FieldRow {
    Field field;
    QRect fieldRect;
    unsigned fieldEdges;
    int tabIndex; // in the keyboard order; Creditor-ID's comes after the popups
    const char* labelName;
    const char* caption; // with the field's mnemonic marker
    QRect labelRect;
};

// In record order, as the field table.
constexpr std::array<FieldRow, fieldCount> fieldRows = {{
    {Field::TemplateName,
     {490, 36, 68, 22},
     TopRight,
     0,
     "Label1",
     "Vorlagenna&me(*):",
     {372, 36, 115, 20}},
    {Field::ClientName,
     {490, 60, 68, 22},
     TopRight,
     1,
     "Label2",
     "&Klientenname:",
     {385, 61, 100, 20}},
    {Field::Iban, {490, 83, 68, 22}, TopRight, 2, "Label14", "&IBAN:", {344, 84, 141, 20}},
    {Field::Bic, {490, 107, 68, 22}, TopRight, 3, "Label3", "BIC/B&LZ (*):", {366, 108, 119, 20}},
    {Field::Purpose,
     {490, 131, 68, 22},
     TopRight,
     4,
     "Label4",
     "Betre&ff (*):",
     {415, 132, 70, 20}},
    {Field::Amount, {490, 155, 68, 22}, TopRight, 5, "Label6", "Betra&g (*):", {417, 156, 70, 20}},
    {Field::Type, {731, 35, 68, 22}, TopRight, 6, "Label5", "T&yp (*):", {637, 37, 91, 20}},
    {Field::EndToEndId,
     {731, 59, 68, 22},
     TopRight,
     7,
     "Label7",
     "End&2End-ID (*):",
     {614, 61, 114, 20}},
    {Field::MandateReference,
     {731, 83, 68, 22},
     LockRight,
     8,
     "Label8",
     "Mandats-Referen&z (*):",
     {578, 85, 150, 20}},
    {Field::MandateDate,
     {731, 107, 68, 22},
     TopRight,
     9,
     "Label9",
     "Mandats-Dat&um (*):",
     {588, 109, 140, 20}},
    {Field::SequenceType,
     {731, 131, 68, 22},
     TopRight,
     10,
     "Label16",
     "Last&schriftfolge (*):",
     {594, 132, 134, 20}},
    {Field::CreditorId,
     {731, 155, 68, 22},
     TopRight,
     51,
     "Label17",
     "Credi&tor-ID (*):",
     {594, 156, 134, 20}},
}};

static_assert(
    [] {
        for (std::size_t i = 0; i < fieldCount; ++i) {
            if (indexOf(fieldRows[i].field) != i)
                return false;
        }
        return true;
    }(),
    "the field rows follow the field table");

// A label names the control it stands for: it is the control's buddy, so that a screen reader
// names the control by it, and off macOS Alt with the label's underlined letter moves there.
// The letters avoid those of the buttons and menus (A, B, C, D, E, O, P, V); where two labels
// share one, pressing it again goes on to the next, in the order the labels were given theirs.
void nameByLabel(QLabel* label, QWidget* control)
{
    label->setBuddy(control);
    // Set outright, so that every platform's bridge reads it: some name a popup by the row it
    // shows.
    QString name = label->text();
    name.remove(QLatin1Char('&'));
    control->setAccessibleName(name);
}

// A multi-line label keeps its box as well: its font steps down until every line fits its
// width and all lines its height, so that no line wraps or is cut off.
void fitMultiLineLabel(QLabel* label)
{
    constexpr int smallest = 7;
    QFont font = label->font();
    int size = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
    const QStringList lines = label->text().split(QLatin1Char('\n'));
    const auto fits = [&](const QFont& candidate) {
        const QFontMetrics metrics(candidate);
        for (const QString& line : lines) {
            if (metrics.horizontalAdvance(line) > label->contentsRect().width())
                return false;
        }
        return metrics.lineSpacing() * lines.size() <= label->contentsRect().height();
    };
    while (size > smallest && !fits(font)) {
        font.setPixelSize(--size);
        label->setFont(font);
    }
}

QPushButton* makeControl(const ControlLook& look, QWidget* form, std::type_identity<QPushButton>)
{
    auto* control = new QPushButton(platformCaption(QString::fromUtf8(look.text)), form);
    control->setAutoDefault(false);
    control->setDefault(false);
    // As on macOS, buttons stay out of the Tab chain and a click leaves the focus where the
    // typing was: "1 Tab 2" goes from field to field, and Space at start cannot quit.
    control->setFocusPolicy(Qt::NoFocus);
    return control;
}

QLabel* makeControl(const ControlLook& look, QWidget* form, std::type_identity<QLabel>)
{
    // A label that names a field carries the field's mnemonic marker.
    auto* control = new QLabel(platformCaption(QString::fromUtf8(look.text)), form);
    control->setTextInteractionFlags(Qt::NoTextInteraction);
    switch (look.textStyle) {
    case Text::Left:
        control->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        break;
    case Text::Right:
        control->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        break;
    case Text::MultiLine:
        control->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        control->setWordWrap(true);
        break;
    }
    return control;
}

QLineEdit* makeControl(const ControlLook& look, QWidget* form, std::type_identity<QLineEdit>)
{
    auto* control = new QLineEdit(QString::fromUtf8(look.text), form);
    control->setFrame(true);
    return control;
}

QComboBox* makeControl(const ControlLook&, QWidget* form, std::type_identity<QComboBox>)
{
    return new QComboBox(form);
}

// Space between two rows of the grid's text, in pixels.
constexpr int rowMargin = 4;

QTableView* makeControl(const ControlLook&, QWidget* form, std::type_identity<QTableView>)
{
    auto* grid = new QTableView(form);
    grid->setGridStyle(Qt::DotLine);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setDragEnabled(false);
    grid->setSortingEnabled(false);
    grid->setWordWrap(false);
    grid->verticalHeader()->hide();
    // Tab and Shift+Tab leave the grid, which may hold a million cells to step through; the
    // arrow keys move inside it.
    grid->setTabKeyNavigation(false);
    // Rows as high as a line of text and a small margin, like a list box's. A fixed height
    // costs nothing per row, where fitting each row to its contents would measure them all.
    const int rowHeight = grid->fontMetrics().height() + rowMargin;
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->verticalHeader()->setMinimumSectionSize(rowHeight);
    grid->verticalHeader()->setDefaultSectionSize(rowHeight);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grid->horizontalHeader()->setStretchLastSection(false);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    return grid;
}

} // namespace

MainWindow::MainWindow(MainWindowServices services, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                              | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint),
      m_services(std::move(services))
{
    setObjectName(QStringLiteral("Fenster1"));
    attachMenuBar();
    setWindowTitle(QStringLiteral("Zaldora CSV-Import für Vorlagen v1.0.1"));
    setMaximumSize(32000, 32000);
    setAcceptDrops(true);

    auto* form = new FormArea(QSize(designWidth, designHeight), this);
    form->setObjectName(QStringLiteral("formArea"));
    form->setMinimumSize(minimumWidth, minimumHeight);
    setCentralWidget(form);
    createControls();
    resize(designWidth, designHeight
                            + (menuWidget() != nullptr && !menuBar()->isNativeMenuBar()
                                   ? menuBar()->sizeHint().height()
                                   : 0));
    bindMenuHandlers();
    createProfileNote();
}

MainWindow::~MainWindow()
{
    // The loading threads end before the window they report to.
    m_session.stopLoads();
}

void MainWindow::createControls()
{
    // In the window, since the table names its private members.
    static const ControlRow controlRows[] = {
        {&MainWindow::m_quitButton,
         {"btn_quit",
          {740, 526, 69, 20},
          RightBottom,
          0,
          "&Ende",
          12,
          Text::Left,
          "Beendet das Programm"}},
        {&MainWindow::m_saveButton,
         {"btn_save",
          {541, 526, 178, 20},
          RightBottom,
          1,
          "&Vorlagendatei speichern",
          12,
          Text::Left,
          "Damit werden die Buchungen an Zaldora übertragen und in die Kontenmappe importiert."}},
        {&MainWindow::m_chooseFileButton,
         {"btn_datei",
          {19, 231, 146, 20},
          LockNone,
          2,
          "&CSV-Datei auswählen",
          12,
          Text::Left,
          "Hiermit können Sie die zu importierende Datei auswählen."}},
        {&MainWindow::m_title,
         {"StaticText1",
          {20, 14, 353, 20},
          LockNone,
          3,
          "Import von Vorlagen nach Zaldora (ab 6.0.3)",
          12,
          Text::Left,
          {}}},
        {&MainWindow::m_accountCaption,
         {"StaticText2",
          {20, 199, 231, 20},
          LockNone,
          5,
          "Auftrags&konto in Zaldora Kontenmappe:",
          12,
          Text::Left,
          {}}},
        {&MainWindow::m_fileName,
         {"StaticText3", {178, 179, 253, 20}, LockNone, 6, "", 12, Text::Left, {}}},
        {&MainWindow::m_instructions,
         {"StaticText5", {19, 35, 261, 109}, LockNone, 8, instructionText, 9, Text::MultiLine, {}}},
        {&MainWindow::m_grid,
         {"Listbox1", {19, 276, 790, 208}, AllEdges, 12, "", 0, Text::Left, {}}},
        {&MainWindow::m_columnsCaption,
         {"StaticText11",
          {348, 14, 353, 20},
          TopRight,
          12,
          "Hier die Spaltennummern eintragen:",
          12,
          Text::Left,
          {}}},
        {&MainWindow::m_separatorField,
         {"ed_separator", {731, 187, 68, 22}, TopRight, 11, ";", 0, Text::Left, "Trennzeichen"}},
        {&MainWindow::m_separatorLabel,
         {"Label10", {637, 187, 91, 20}, TopRight, 30, "Trennzeic&hen:", 0, Text::Right, {}}},
        {&MainWindow::m_backslashHint,
         {"StaticText51",
          {731, 209, 88, 27},
          TopRight,
          31,
          "", // how to type a backslash here: set once the controls exist, per platform
          9,
          Text::MultiLine,
          {}}},
        {&MainWindow::m_startMarkerField,
         {"ed_startpos",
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
          "danach.\nGroß- und Kleinschreibung zählen."}},
        {&MainWindow::m_startMarkerLabel,
         {"Label11",
          {161, 496, 90, 20},
          LeftBottom,
          33,
          "Date&nanfang:",
          0,
          Text::Left,
          "Hier kann man eine Zeichenkette angeben, ab der der Inhalt der Datei erst beachtet "
          "werden "
          "soll. Alle Zeichen vor dem Vorkommen dieser Zeichenkette werden ignoriert."}},
        {&MainWindow::m_ignoreField,
         {"ed_ignore",
          {92, 496, 54, 22},
          LeftBottom,
          13,
          "",
          0,
          Text::Left,
          "Hier kann man einen Text eingeben, der beim Importieren ignoriert werden soll.\n"
          "Jede Zeile, die den Text enthält, ergibt keine Vorlage.\nGroß- und Kleinschreibung "
          "zählen."}},
        {&MainWindow::m_ignoreLabel,
         {"Label12",
          {20, 496, 70, 20},
          LeftBottom,
          35,
          "&Ignorieren:",
          0,
          Text::Left,
          "Hier kann man einen Text eingeben, der beim Importieren ignoriert werden soll."}},
        {&MainWindow::m_columnWidthField,
         {"ed_breite", {413, 496, 52, 22}, LeftBottom, 15, "", 0, Text::Left, {}}},
        {&MainWindow::m_columnWidthLabel,
         {"Label13",
          {324, 496, 90, 20},
          LeftBottom,
          37,
          "Spal&tenbreite:",
          0,
          Text::Left,
          "Hier kann man festlegen, wie breit jede Spalte nach dem Einladen angezeigt werden "
          "soll."}},
        {&MainWindow::m_reloadButton,
         {"PushButton1",
          {650, 244, 159, 20},
          LeftTop,
          39,
          "&Datei erneut einlesen",
          0,
          Text::Left,
          "Datei erneut einlesen"}},
        {&MainWindow::m_encodingCaption,
         {"StaticText21",
          {372, 245, 68, 20},
          LockNone,
          41,
          "E&ncoding:",
          12,
          Text::Left,
          "Hier kann festgelegt werden, in welchem Encoding die Importdatei vorliegt."}},
        {&MainWindow::m_encodingChoice,
         {"pop_Encoding", {438, 243, 187, 20}, LeftTop, 42, "", 0, Text::Left, {}}},
        {&MainWindow::m_accountChoice,
         {"pop_konten",
          {257, 197, 240, 20},
          LeftTop,
          48,
          "",
          0,
          Text::Left,
          "Hier kann das Konto aus der geöffneten Zaldora-Kontenmappe ausgewählt werden, in das "
          "importiert werden soll."}},
    };

    auto* form = static_cast<FormArea*>(centralWidget());
    std::vector<std::pair<int, QWidget*>> keyboardOrder;
    // Makes the control that `look` describes, as a `Control`.
    const auto make = [&]<typename Control>(const ControlLook& look,
                                            std::type_identity<Control> kind) {
        Control* control = makeControl(look, form, kind);
        control->setObjectName(
            QString::fromUtf8(look.name.data(), static_cast<qsizetype>(look.name.size())));
        setFontSize(control, look.fontSize);
        form->place(control, look.rect, look.edges);
        if constexpr (std::is_same_v<Control, QLabel>) {
            if (!control->wordWrap())
                fitOneLineLabel(control);
        }
        if (!look.toolTip.empty())
            control->setToolTip(QString::fromUtf8(look.toolTip.data(),
                                                  static_cast<qsizetype>(look.toolTip.size())));
        if (control->focusPolicy() != Qt::NoFocus)
            keyboardOrder.emplace_back(look.tabIndex, control);
        return control;
    };

    for (const ControlRow& row : controlRows) {
        std::visit(
            [&]<typename Control>(Control* MainWindow::*slot) {
                this->*slot = make(row.look, std::type_identity<Control>{});
            },
            row.slot);
    }
    std::array<QLabel*, fieldCount> fieldLabels{};
    for (std::size_t i = 0; i < fieldCount; ++i) {
        const FieldRow& row = fieldRows[i];
        const FieldInfo& info = fieldTable[i];
        m_fields[i] = make({info.control, row.fieldRect, row.fieldEdges, row.tabIndex, "", 0,
                            Text::Left, info.toolTip},
                           std::type_identity<QLineEdit>{});
        // A label takes no focus: its tab index is not used.
        fieldLabels[i] =
            make({row.labelName, row.labelRect, TopRight, 0, row.caption, 0, Text::Right, {}},
                 std::type_identity<QLabel>{});
    }

    if (popupsNeedAccessibleNames())
        nameAccessiblePopupsByPurpose();
    for (std::size_t i = 0; i < fieldCount; ++i)
        nameByLabel(fieldLabels[i], m_fields[i]);
    const std::pair<QLabel*, QWidget*> otherLabels[] = {
        {m_separatorLabel, m_separatorField}, {m_ignoreLabel, m_ignoreField},         {m_startMarkerLabel, m_startMarkerField},
        {m_columnWidthLabel, m_columnWidthField},    {m_encodingCaption, m_encodingChoice}, {m_accountCaption, m_accountChoice},
    };
    for (const auto& [label, control] : otherLabels)
        nameByLabel(label, control);
    m_grid->setAccessibleName(QStringLiteral("Inhalt der Quelldatei"));
    m_backslashHint->setText(QStringLiteral("\\t für Tab\n") + backslashKeyHint());
    fitMultiLineLabel(m_backslashHint);

    m_gridModel = new GridModel(this);
    m_grid->setModel(m_gridModel);
    // Along the grid's foot, over its last rows, while a load runs in the background.
    m_loadStrip = new LoadProgressStrip(form);
    m_growGrid = new QTimer(this);
    m_growGrid->setSingleShot(true);
    connect(m_growGrid, &QTimer::timeout, this, [this] {
        if (m_session.loadRunning())
            growGrid();
    });
    form->place(m_loadStrip, QRect(20, 457, 788, 26), LockLeft | LockRight | LockBottom);
    connect(m_loadStrip, &LoadProgressStrip::cancelRequested, this, &MainWindow::cancelLoad);
    // Everything that shapes the templates, apart from the load itself.
    m_livePlan = new LivePlan(m_session, [this] { return formSettings(); }, this);
    for (QLineEdit* field : mappingFields())
        m_livePlan->watch(field);
    m_livePlan->watch(m_startMarkerField);
    m_livePlan->watch(m_ignoreField);
    m_livePlan->watch(m_accountChoice);
    m_gridModel->followPlan(m_livePlan);
    // Under Datenanfang: which line is the heading, and why.
    m_headingLine = new QLabel(form);
    m_headingLine->setObjectName(QStringLiteral("lbl_datenanfang"));
    setFontSize(m_headingLine, 9);
    m_headingLine->setTextInteractionFlags(Qt::NoTextInteraction);
    m_headingLine->setWordWrap(true);
    m_headingLine->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    form->place(m_headingLine, QRect(20, 521, 515, 30), LockLeft | LockBottom);
    connect(m_livePlan, &LivePlan::changed, this, &MainWindow::showHeadingLine);
    connectGridHeadings();
    for (const EncodingInfo& encoding : encodingTable)
        m_encodingChoice->addItem(
            QString::fromUtf8(encoding.name.data(), static_cast<qsizetype>(encoding.name.size())));
    m_encodingChoice->setCurrentIndex(0);

    // Focus follows the tab indices; controls sharing an index keep their creation order.
    std::stable_sort(keyboardOrder.begin(), keyboardOrder.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 1; i < keyboardOrder.size(); ++i)
        setTabOrder(keyboardOrder[i - 1].second, keyboardOrder[i].second);
    // Typing starts in the first mapping field, whatever the platform would pick.
    if (!keyboardOrder.empty())
        keyboardOrder.front().second->setFocus(Qt::OtherFocusReason);

    connect(m_quitButton, &QPushButton::clicked, this, &MainWindow::quitClicked);
    connect(m_saveButton, &QPushButton::clicked, this, &MainWindow::saveClicked);
    connect(m_chooseFileButton, &QPushButton::clicked, this, &MainWindow::chooseFileClicked);
    connect(m_reloadButton, &QPushButton::clicked, this, &MainWindow::reloadClicked);
}

ConversionSettings MainWindow::formSettings() const
{
    ConversionSettings settings;
    const auto fields = mappingFields();
    for (std::size_t i = 0; i < fieldCount; ++i)
        settings.columns[i] = fields[i]->text();
    settings.separator = m_separatorField->text();
    settings.encodingRow = m_encodingChoice->currentIndex();
    settings.startMarker = m_startMarkerField->text();
    settings.ignoreText = m_ignoreField->text();
    settings.account = m_accountChoice->currentText();
    for (const ReadingOption& option : readingOptions)
        settings.*option.member = m_options.*option.member;
    return settings;
}

void MainWindow::showSettings(const ConversionSettings& settings)
{
    const auto fields = mappingFields();
    for (std::size_t i = 0; i < fieldCount; ++i) {
        if (fields[i]->text() != settings.columns[i])
            fields[i]->setText(settings.columns[i]);
    }
    if (m_separatorField->text() != settings.separator)
        m_separatorField->setText(settings.separator);
    m_encodingChoice->setCurrentIndex(settings.encodingRow >= 0
                                          && settings.encodingRow < m_encodingChoice->count()
                                      ? settings.encodingRow
                                      : -1);
    if (m_startMarkerField->text() != settings.startMarker)
        m_startMarkerField->setText(settings.startMarker);
    if (m_ignoreField->text() != settings.ignoreText)
        m_ignoreField->setText(settings.ignoreText);
    for (const ReadingOption& option : readingOptions)
        m_options.*option.member = settings.*option.member;
    showReadingOptions();
}

void MainWindow::quitClicked() { endProgram(); }

} // namespace zaldora
