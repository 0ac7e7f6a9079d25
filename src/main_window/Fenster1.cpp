#include "main_window/Fenster1.h"

#include "csv_input/EncodingRows.h"
#include "main_window/FormLayout.h"
#include "main_window/GridModel.h"

#include <QComboBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTableView>

#include <algorithm>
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
    while (size > smallest
           && QFontMetrics(font).horizontalAdvance(label->text()) > label->width()) {
        font.setPixelSize(--size);
        label->setFont(font);
    }
}

const QString instructionText = QStringLiteral(
    "Die Daten müssen im csv-Format (oder zumindest in einem reinen Texformat) vorliegen und "
    "diese Datei dann mit \"CSV-Datei auswählen\" ausgewählt werden. Danach erscheint in der "
    "Listbox unten der Inhalt der Datei. Da kann man ermitteln, in welcher Spalte welcher "
    "Datentyp ist und die Nummer der Spalte rechts eintragen. Danach das Auftragskonto "
    "einstellen, für das die Vorlagen gelten sollen und dann auf \"Vorlagendatei speichern\" "
    "klicken. Die erzeugte Datei dann in Zaldora über Ablage/Importieren/Vorlagen importieren.");

} // namespace

Fenster1::Fenster1(Fenster1Services services, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                              | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint),
      m_services(std::move(services))
{
    setObjectName(QStringLiteral("Fenster1"));
    AttachMenuBar();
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
    AddMenuHandlers();
}

Fenster1::~Fenster1() = default;

void Fenster1::createControls()
{
    auto* form = static_cast<FormArea*>(centralWidget());
    std::vector<std::pair<int, QWidget*>> keyboardOrder;

    const auto setUp = [&](QWidget* control, const char* name, QRect rect, unsigned edges,
                           int tabIndex, int fontSize) {
        control->setObjectName(QString::fromUtf8(name));
        setFontSize(control, fontSize);
        form->place(control, rect, edges);
        if (control->focusPolicy() != Qt::NoFocus)
            keyboardOrder.emplace_back(tabIndex, control);
    };
    const auto button = [&](const char* name, QRect rect, unsigned edges, int tabIndex,
                            const QString& caption, int fontSize) {
        auto* control = new QPushButton(caption, form);
        control->setAutoDefault(false);
        control->setDefault(false);
        setUp(control, name, rect, edges, tabIndex, fontSize);
        return control;
    };
    const auto makeLabel = [&](const char* name, QRect rect, unsigned edges, int tabIndex,
                               const QString& caption, int fontSize) {
        auto* control = new QLabel(caption, form);
        control->setTextInteractionFlags(Qt::NoTextInteraction);
        setUp(control, name, rect, edges, tabIndex, fontSize);
        return control;
    };
    const auto label = [&](const char* name, QRect rect, unsigned edges, int tabIndex,
                           const QString& caption, int fontSize,
                           Qt::Alignment alignment = Qt::AlignLeft) {
        auto* control = makeLabel(name, rect, edges, tabIndex, caption, fontSize);
        control->setAlignment(alignment | Qt::AlignVCenter);
        fitOneLineLabel(control);
        return control;
    };
    const auto multiLineLabel = [&](const char* name, QRect rect, unsigned edges, int tabIndex,
                                    const QString& caption, int fontSize) {
        auto* control = makeLabel(name, rect, edges, tabIndex, caption, fontSize);
        control->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        control->setWordWrap(true);
        return control;
    };
    const auto field = [&](const char* name, QRect rect, unsigned edges, int tabIndex,
                           const QString& text = QString()) {
        auto* control = new QLineEdit(text, form);
        control->setFrame(true);
        setUp(control, name, rect, edges, tabIndex, 0);
        return control;
    };
    const auto popup = [&](const char* name, QRect rect, unsigned edges, int tabIndex) {
        auto* control = new QComboBox(form);
        setUp(control, name, rect, edges, tabIndex, 0);
        return control;
    };
    const Qt::Alignment right = Qt::AlignRight;

    btn_quit = button("btn_quit", {740, 526, 69, 20}, RightBottom, 0, QStringLiteral("Ende"), 12);
    btn_save = button("btn_save", {541, 526, 178, 20}, RightBottom, 1,
                      QStringLiteral("Vorlagendatei speichern"), 12);
    btn_datei = button("btn_datei", {19, 231, 146, 20}, LockNone, 2,
                       QStringLiteral("CSV-Datei auswählen"), 12);
    StaticText1 = label("StaticText1", {20, 14, 353, 20}, LockNone, 3,
                        QStringLiteral("Import von Vorlagen nach Zaldora (ab 6.0.3)"), 12);
    StaticText2 = label("StaticText2", {20, 199, 231, 20}, LockNone, 5,
                        QStringLiteral("Auftragskonto in Zaldora Kontenmappe:"), 12);
    StaticText3 = label("StaticText3", {178, 179, 253, 20}, LockNone, 6, QString(), 12);
    StaticText5 =
        multiLineLabel("StaticText5", {19, 35, 261, 109}, LockNone, 8, instructionText, 9);

    Listbox1 = new QTableView(form);
    m_gridModel = new GridModel(this);
    Listbox1->setModel(m_gridModel);
    Listbox1->setGridStyle(Qt::DotLine);
    Listbox1->setSelectionMode(QAbstractItemView::SingleSelection);
    Listbox1->setSelectionBehavior(QAbstractItemView::SelectRows);
    Listbox1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Listbox1->setDragEnabled(false);
    Listbox1->setSortingEnabled(false);
    Listbox1->setWordWrap(false);
    Listbox1->verticalHeader()->hide();
    Listbox1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    Listbox1->horizontalHeader()->setStretchLastSection(false);
    Listbox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Listbox1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setUp(Listbox1, "Listbox1", {19, 276, 790, 208}, AllEdges, 12, 0);

    ed_vorlage = field("ed_vorlage", {490, 36, 68, 22}, TopRight, 0);
    Label1 = label("Label1", {372, 36, 115, 20}, TopRight, 11, QStringLiteral("Vorlagenname(*):"),
                   0, right);
    StaticText11 = label("StaticText11", {348, 14, 353, 20}, TopRight, 12,
                         QStringLiteral("Hier die Spaltennummern eintragen:"), 12);
    ed_klient = field("ed_klient", {490, 60, 68, 22}, TopRight, 1);
    Label2 = label("Label2", {385, 61, 100, 20}, TopRight, 14, QStringLiteral("Klientenname:"), 0,
                   right);
    Label3 = label("Label3", {366, 108, 119, 20}, TopRight, 15, QStringLiteral("BIC/BLZ (*):"), 0,
                   right);
    ed_bic = field("ed_bic", {490, 107, 68, 22}, TopRight, 3);
    ed_betreff = field("ed_betreff", {490, 131, 68, 22}, TopRight, 4);
    Label4 =
        label("Label4", {415, 132, 70, 20}, TopRight, 18, QStringLiteral("Betreff (*):"), 0, right);
    ed_typ = field("ed_typ", {731, 35, 68, 22}, TopRight, 6);
    Label5 = label("Label5", {637, 37, 91, 20}, TopRight, 20, QStringLiteral("Typ (*):"), 0, right);
    ed_betrag = field("ed_betrag", {490, 155, 68, 22}, TopRight, 5);
    Label6 =
        label("Label6", {417, 156, 70, 20}, TopRight, 22, QStringLiteral("Betrag (*):"), 0, right);
    ed_end2end = field("ed_end2end", {731, 59, 68, 22}, TopRight, 7);
    Label7 = label("Label7", {614, 61, 114, 20}, TopRight, 24, QStringLiteral("End2End-ID (*):"), 0,
                   right);
    Label8 = label("Label8", {578, 85, 150, 20}, TopRight, 25,
                   QStringLiteral("Mandats-Referenz (*):"), 0, right);
    ed_mandref = field("ed_mandref", {731, 83, 68, 22}, LockRight, 8);
    ed_manddatum = field("ed_manddatum", {731, 107, 68, 22}, TopRight, 9);
    Label9 = label("Label9", {588, 109, 140, 20}, TopRight, 28,
                   QStringLiteral("Mandats-Datum (*):"), 0, right);
    ed_separator = field("ed_separator", {731, 187, 68, 22}, TopRight, 11, QStringLiteral(";"));
    Label10 = label("Label10", {637, 187, 91, 20}, TopRight, 30, QStringLiteral("Trennzeichen:"), 0,
                    right);
    StaticText51 = multiLineLabel("StaticText51", {731, 209, 88, 27}, TopRight, 31,
                                  QStringLiteral("\\t für Tab\nShift-alt-7 ergibt \\"), 9);
    ed_startpos = field("ed_startpos", {249, 496, 59, 22}, LeftBottom, 14);
    Label11 =
        label("Label11", {161, 496, 90, 20}, LeftBottom, 33, QStringLiteral("Datenanfang:"), 0);
    ed_ignore = field("ed_ignore", {92, 496, 54, 22}, LeftBottom, 13);
    Label12 = label("Label12", {20, 496, 70, 20}, LeftBottom, 35, QStringLiteral("Ignorieren:"), 0);
    ed_breite = field("ed_breite", {413, 496, 52, 22}, LeftBottom, 15);
    Label13 =
        label("Label13", {324, 496, 90, 20}, LeftBottom, 37, QStringLiteral("Spaltenbreite:"), 0);
    PushButton1 = button("PushButton1", {650, 244, 159, 20}, LeftTop, 39,
                         QStringLiteral("Datei erneut einlesen"), 0);
    StaticText21 =
        label("StaticText21", {372, 245, 68, 20}, LockNone, 41, QStringLiteral("Encoding:"), 12);
    pop_Encoding = popup("pop_Encoding", {438, 243, 187, 20}, LeftTop, 42);
    for (const std::string_view name : encodingRowNames)
        pop_Encoding->addItem(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
    pop_Encoding->setCurrentIndex(0);
    ed_iban = field("ed_iban", {490, 83, 68, 22}, TopRight, 2);
    Label14 = label("Label14", {344, 84, 141, 20}, TopRight, 44, QStringLiteral("IBAN:"), 0, right);
    pop_konten = popup("pop_konten", {257, 197, 240, 20}, LeftTop, 48);
    ed_folge = field("ed_folge", {731, 131, 68, 22}, TopRight, 10);
    Label16 = label("Label16", {594, 132, 134, 20}, TopRight, 50,
                    QStringLiteral("Lastschriftfolge (*):"), 0, right);
    ed_creditorid = field("ed_creditorid", {731, 155, 68, 22}, TopRight, 51);
    Label17 = label("Label17", {594, 156, 134, 20}, TopRight, 52,
                    QStringLiteral("Creditor-ID (*):"), 0, right);

    btn_quit->setToolTip(QStringLiteral("Beendet das Programm"));
    btn_save->setToolTip(QStringLiteral(
        "Damit werden die Buchungen an Zaldora übertragen und in die Kontenmappe importiert."));
    btn_datei->setToolTip(
        QStringLiteral("Hiermit können Sie die zu importierende Datei auswählen."));
    ed_bic->setToolTip(QStringLiteral("BIC/BLZ (optional nur, wenn BIC *):"));
    ed_betreff->setToolTip(QStringLiteral("Betreff"));
    ed_typ->setToolTip(QStringLiteral("default: SEPA-Ueberweisung, erlaubte Werte sind "
                                      "sepadebitb2b, sepadebitcor1, sepadebit, sepatransfer"));
    ed_betrag->setToolTip(QStringLiteral("Betrag in der Form \"1234.56\""));
    ed_folge->setToolTip(QStringLiteral("(FNAL, OOFF, RCUR, FRST, Default: RCUR)"));
    ed_separator->setToolTip(QStringLiteral("Trennzeichen"));
    Label11->setToolTip(QStringLiteral(
        "Hier kann man eine Zeichenkette angeben, ab der der Inhalt der Datei erst beachtet werden "
        "soll. Alle Zeichen vor dem Vorkommen dieser Zeichenkette werden ignoriert."));
    Label12->setToolTip(QStringLiteral(
        "Hier kann man einen Text eingeben, der beim Importieren ignoriert werden soll."));
    Label13->setToolTip(QStringLiteral(
        "Hier kann man festlegen, wie breit jede Spalte nach dem Einladen angezeigt werden soll."));
    PushButton1->setToolTip(QStringLiteral("Datei erneut einlesen"));
    StaticText21->setToolTip(QStringLiteral(
        "Hier kann festgelegt werden, in welchem Encoding die Importdatei vorliegt."));
    pop_konten->setToolTip(
        QStringLiteral("Hier kann das Konto aus der geöffneten "
                       "Zaldora-Kontenmappe ausgewählt werden, in das importiert "
                       "werden soll."));

    // Focus follows the tab indices; controls sharing an index keep their creation order.
    std::stable_sort(keyboardOrder.begin(), keyboardOrder.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 1; i < keyboardOrder.size(); ++i)
        setTabOrder(keyboardOrder[i - 1].second, keyboardOrder[i].second);

    connect(btn_quit, &QPushButton::clicked, this, [this] { btn_quit_Action(); });
    connect(btn_save, &QPushButton::clicked, this, [this] { btn_save_Action(); });
    connect(btn_datei, &QPushButton::clicked, this, [this] { btn_datei_Action(); });
    connect(PushButton1, &QPushButton::clicked, this, [this] { PushButton1_Action(); });
}

std::array<QLineEdit*, Fenster1::mappingFieldCount> Fenster1::mappingFields() const
{
    return {ed_vorlage, ed_klient,  ed_iban,    ed_bic,       ed_betreff, ed_betrag,
            ed_typ,     ed_end2end, ed_mandref, ed_manddatum, ed_folge,   ed_creditorid};
}

void Fenster1::btn_quit_Action() { Programmende(); }

} // namespace zaldora
