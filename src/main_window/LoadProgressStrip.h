// The strip along the grid's foot that shows a load running in the background: a sentence
// with the share read so far, a thin bar and the cancel button. The window stays usable
// around it.
#pragma once

#include <QFrame>
#include <QString>

#include <cstdint>

class QLabel;
class QProgressBar;
class QPushButton;

namespace zaldora {

class LoadProgressStrip : public QFrame {
    Q_OBJECT
public:
    explicit LoadProgressStrip(QWidget* parent = nullptr);

    // Shows the share of `total` bytes read and, when not empty, what waits for the load.
    void showProgress(std::uint64_t done, std::uint64_t total, const QString& waiting);

    // Whether the load reads the file loaded before again, which cannot be cancelled.
    void showRestoring(bool again);

    // The sentence for `done` of `total` bytes read: "Die Datei wird eingelesen … 43 %", or
    // for the file loaded before, read `again`.
    static QString progressText(std::uint64_t done, std::uint64_t total, bool again = false);

Q_SIGNALS:
    void cancelRequested();

private:
    QLabel* m_text = nullptr;
    QProgressBar* m_bar = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_again = false;
};

} // namespace zaldora
