#include "main_window/LoadProgressStrip.h"

#include "main_window/UserDialogs.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>

namespace zaldora {

LoadProgressStrip::LoadProgressStrip(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("loadProgress"));
    setFrameShape(QFrame::StyledPanel);
    // It lies over the grid's last rows, which must not show through.
    setAutoFillBackground(true);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("lbl_loadProgress"));
    m_text->setTextInteractionFlags(Qt::NoTextInteraction);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("bar_loadProgress"));
    m_bar->setRange(0, 100);
    m_bar->setTextVisible(false);
    m_bar->setFixedSize(160, 6);
    m_cancel = new QPushButton(cancelButtonText(), this);
    m_cancel->setObjectName(QStringLiteral("btn_cancelLoad"));
    m_cancel->setAutoDefault(false);
    // Like the form's buttons, it stays out of the Tab chain and leaves the focus where the
    // typing is.
    m_cancel->setFocusPolicy(Qt::NoFocus);
    // Esc cancels too, while the strip shows; the letters of the form are all taken.
    m_cancel->setShortcut(QKeySequence(Qt::Key_Escape));
    m_cancel->setToolTip(QStringLiteral("Das Einlesen abbrechen (Esc); die bisher geladene "
                                        "Datei bleibt"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 1, 2, 1);
    layout->addWidget(m_text, 1);
    layout->addWidget(m_bar);
    layout->addWidget(m_cancel);
    connect(m_cancel, &QPushButton::clicked, this, &LoadProgressStrip::cancelRequested);
    hide();
}

QString LoadProgressStrip::progressText(std::uint64_t done, std::uint64_t total, bool again)
{
    const std::uint64_t percent = total == 0 ? 0 : std::min<std::uint64_t>(done * 100 / total, 100);
    if (again)
        return QStringLiteral("Die bisher geladene Datei wird wieder eingelesen … %1 %")
            .arg(percent);
    return QStringLiteral("Die Datei wird eingelesen … %1 %").arg(percent);
}

void LoadProgressStrip::showRestoring(bool again)
{
    m_again = again;
    // Reading the lines before again is the only way back to them.
    m_cancel->setVisible(!again);
}

void LoadProgressStrip::showProgress(std::uint64_t done, std::uint64_t total,
                                     const QString& waiting)
{
    QString text = progressText(done, total, m_again);
    if (!waiting.isEmpty())
        text += QStringLiteral(" – ") + waiting;
    if (m_text->text() != text)
        m_text->setText(text);
    const int percent =
        total == 0 ? 0 : static_cast<int>(std::min<std::uint64_t>(done * 100 / total, 100));
    m_bar->setValue(percent);
}

} // namespace zaldora
