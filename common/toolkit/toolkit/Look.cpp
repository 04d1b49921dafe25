#include "toolkit/Look.h"

#include "toolkit/Fonts.h"

namespace toolkit {

QFont meiryo(double points, bool bold)
{
    return namedFont(QStringLiteral("メイリオ"), points, bold);
}
QFont msGothic(double points)
{
    return namedFont(QStringLiteral("ＭＳ ゴシック"), points);
}
QFont msPGothic(double points)
{
    return namedFont(QStringLiteral("ＭＳ Ｐゴシック"), points);
}
QFont maruGothic(double points)
{
    return namedFont(QStringLiteral("HG丸ｺﾞｼｯｸM-PRO"), points);
}
QFont timesNewRoman(double points, bool bold, bool italic)
{
    return namedFont(QStringLiteral("Times New Roman"), points, bold, italic);
}

Label* label(QWidget* parent, const QString& name, const QString& caption, TwipsRect place, const QFont& font,
             const QColor& colour)
{
    auto* text = new Label(parent, name, caption, place);
    text->setFont(font);
    if (colour.isValid())
        text->setTextColour(colour);
    return text;
}

Label* caption(QWidget* parent, const QString& name, const QString& caption, TwipsRect place, const QFont& font,
               const QColor& colour)
{
    Label* text = label(parent, name, caption, place, font, colour);
    text->setWordWrap(false);
    return text;
}

CommandButton* button(QWidget* parent, const QString& name, const QString& caption, TwipsRect place, const QFont& font)
{
    auto* button = new CommandButton(parent, name, caption, place);
    button->setFaceColour(lightYellow);
    button->setFont(font);
    return button;
}

CommandButton* pictureButton(QWidget* parent, const QString& name, const QPixmap& picture, const QString& toolTip,
                             const QString& accessibleName, TwipsRect place)
{
    auto* button = new CommandButton(parent, name, QString(), place);
    button->setFaceColour(lightYellow);
    button->setPicture(picture);
    button->setToolTip(toolTip);
    button->setAccessibleName(accessibleName);
    return button;
}

TextBox* textBox(QWidget* parent, const QString& name, TwipsRect place, const QFont& font)
{
    auto* box = new TextBox(parent, name, place);
    box->setFont(font);
    return box;
}

}  // namespace toolkit
