// The About window: what the program is for and how to use it.
#pragma once

#include <QWidget>

namespace zaldora {

class About : public QWidget {
public:
    explicit About(QWidget* parent = nullptr);
};

} // namespace zaldora

// The one About window: the open one, or a new one.
zaldora::About* About();
