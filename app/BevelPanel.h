#pragma once

#include <QWidget>

namespace corvalith {

// A panel of the classic kind: a one-pixel raised outer bevel and, when asked
// for, a border and a lowered inner bevel inside it.
class BevelPanel final : public QWidget {
public:
    enum class Inner { None, Lowered };

    BevelPanel(Inner inner, int borderWidth, QWidget* parent);
    // Pixels from the panel's edge to its client area.
    int FrameWidth() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Inner inner_;
    int borderWidth_;
};

}  // namespace corvalith
