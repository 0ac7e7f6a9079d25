// The small modal window "Bestätigung" that confirms a finished export.
#pragma once

#include <QDialog>

class QKeyEvent;
class QLabel;
class QPushButton;

namespace zaldora {

class wBestaetigung : public QDialog {
public:
    explicit wBestaetigung(QWidget* parent = nullptr);

    QLabel* StaticText1;
    QPushButton* pbOK;

    void pbOK_Action();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace zaldora

// The shared instance: the open window, or a new one when none is open.
zaldora::wBestaetigung* wBestaetigung();
