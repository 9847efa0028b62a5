/*
 * Picks one font face for all windows, builds fonts from it and applies them with a text colour,
 * then narrows captions and centres windows. SetLook goes through WindowFont to WindowFontFamily,
 * which caches the face. FitCaption starts from the font the label already has, so SetLook and any
 * move of the label must come first.
 */
#include "app/Appearance.h"

#include <QFontDatabase>
#include <QLabel>
#include <QPalette>
#include <QScreen>
#include <QWidget>

namespace corvalith {

QString WindowFontFamily() {
    // Looked up on the first call and kept for the run; the font database needs the application
    // object to exist by then.
    static const QString family = [] {
        const QStringList installed = QFontDatabase::families();
        for (const QString& wanted :
             {QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic")}) {
            if (installed.contains(wanted, Qt::CaseInsensitive)) return wanted;
        }
        return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    }();
    return family;
}

QFont WindowFont(int pixelHeight) {
    QFont font(WindowFontFamily());
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelHeight);
    return font;
}

void SetLook(QWidget* widget, int pixelHeight, const QColor& textColour) {
    widget->setFont(WindowFont(pixelHeight));
    QPalette palette = widget->palette();
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        // The Disabled group is left alone, so a disabled control keeps its own colours.
        palette.setColor(QPalette::Active, role, textColour);
        palette.setColor(QPalette::Inactive, role, textColour);
    }
    widget->setPalette(palette);
}

void FitCaption(QLabel* label, int right) {
    QFont font = label->font();
    // A caption that fits is not touched; at 85 percent the loop gives up, even if it still
    // overruns.
    for (int percent = 99; label->x() + label->sizeHint().width() > right && percent >= 85;
         --percent) {
        font.setLetterSpacing(QFont::PercentageSpacing, percent);
        label->setFont(font);
    }
    label->adjustSize();
}

void CentreOnScreen(QWidget* window, QSize outerSize) {
    if (QScreen* screen = window->screen()) {
        QRect outer(QPoint(), outerSize);
        outer.moveCenter(screen->availableGeometry().center());
        window->move(outer.topLeft());
    }
}

}  // namespace corvalith
