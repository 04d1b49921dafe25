/*
 * Thin wrappers over Qt widgets that take their position in twips and offer the few appearance
 * settings the window layouts use. Each constructor hands its widget to the parent, which then
 * owns it, and calls place for the name and geometry. Background colours go through
 * setBackgroundColour, whichever kind of control it is.
 */
#include "toolkit/Controls.h"

#include <QKeyEvent>

namespace toolkit {

// Which palette role a widget paints with depends on its kind: Base for text fields, Button for
// buttons, Window for most others. Setting all three lets one function serve them all, and without
// the automatic fill a plain label would ignore its colour.
void setBackgroundColour(QWidget* widget, const QColor& colour)
{
    QPalette pal = widget->palette();
    pal.setColor(QPalette::Window, colour);
    pal.setColor(QPalette::Base, colour);
    pal.setColor(QPalette::Button, colour);
    widget->setPalette(pal);
    widget->setAutoFillBackground(true);
}

namespace {

// The rectangle is relative to the parent widget. The object name lets a control be found by its
// layout name.
void place(QWidget* widget, const QString& name, TwipsRect rect)
{
    widget->setObjectName(name);
    widget->setGeometry(rect.toPixels());
}

}  // namespace

Label::Label(QWidget* parent, const QString& name, const QString& caption, TwipsRect rect) : QLabel(caption, parent)
{
    place(this, name, rect);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setWordWrap(true);
    setTransparent();
}

void Label::setTextColour(const QColor& colour)
{
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, colour);
    setPalette(pal);
}

void Label::setBackColour(const QColor& colour)
{
    setBackgroundColour(this, colour);
}

void Label::setTransparent()
{
    // Only the filling is switched off; the palette keeps its colour, and a later setBackColour
    // switches the filling on again.
    setAutoFillBackground(false);
}

void Label::setBorder(bool single)
{
    setFrameStyle(single ? (QFrame::Box | QFrame::Plain) : QFrame::NoFrame);
    setLineWidth(1);
}

void Label::setPicture(const QPixmap& picture)
{
    setPixmap(picture);
    // The picture is stretched to the label's size, without keeping its proportions.
    setScaledContents(true);
}

TextBox::TextBox(QWidget* parent, const QString& name, TwipsRect rect) : QLineEdit(parent)
{
    place(this, name, rect);
    setAccessibleName(name);
}

void TextBox::setCentred(bool centred)
{
    // setAlignment replaces both directions at once, so the vertical centring has to be given
    // again each time.
    setAlignment((centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
}

void TextBox::setBackColour(const QColor& colour)
{
    setBackgroundColour(this, colour);
}

CommandButton::CommandButton(QWidget* parent, const QString& name, const QString& caption, TwipsRect rect)
    : QPushButton(caption, parent)
{
    place(this, name, rect);
    // A button with a blank caption, such as one that shows only a picture, would otherwise have
    // no name for assistive tools.
    if (caption.trimmed().isEmpty())
        setAccessibleName(name);
}

void CommandButton::keyPressEvent(QKeyEvent* event)
{
    // A push button outside a dialog reacts to Space but not to Enter, so Enter is turned into a
    // click here. With a modifier held the key goes to QPushButton as usual.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

void CommandButton::setFaceColour(const QColor& colour)
{
    setBackgroundColour(this, colour);
}

void CommandButton::setPicture(const QPixmap& picture)
{
    setIcon(QIcon(picture));
    // Uses the size set by place and leaves 3 pixels on each side: an 80 x 40 button gets a 74 x
    // 34 icon. A later resize does not change the icon size.
    setIconSize(size() - QSize(6, 6));
}

Frame::Frame(QWidget* parent, const QString& name, const QString& caption, TwipsRect rect) : QGroupBox(caption, parent)
{
    place(this, name, rect);
}

void Frame::setBackColour(const QColor& colour)
{
    setBackgroundColour(this, colour);
}

OptionButton::OptionButton(QWidget* parent, const QString& name, const QString& caption, TwipsRect rect)
    : QRadioButton(caption, parent)
{
    place(this, name, rect);
}

void OptionButton::setSelected(bool selected)
{
    // Selecting, or clearing a button that is already clear, needs no special handling; only
    // clearing the selected one goes on below.
    if (selected || !isChecked()) {
        setChecked(selected);
        return;
    }
    // An exclusive option button refuses to be unselected by itself.
    setAutoExclusive(false);
    setChecked(false);
    // Switched back on only after the clearing, so that the next selection again clears the other
    // buttons of the same parent.
    setAutoExclusive(true);
}

void OptionButton::setBackColour(const QColor& colour)
{
    setBackgroundColour(this, colour);
}

Panel::Panel(QWidget* parent, const QString& name, TwipsRect rect, const QColor& background, bool singleBorder)
    : QFrame(parent)
{
    place(this, name, rect);
    setBackgroundColour(this, background);
    if (singleBorder) {
        setFrameStyle(QFrame::Box | QFrame::Plain);
        setLineWidth(1);
    }
    // Puts the panel behind its siblings, so controls that lie over it stay visible even if they
    // were created earlier.
    lower();
}

ComboList::ComboList(QWidget* parent, const QString& name, TwipsRect rect, const QStringList& items) : QComboBox(parent)
{
    place(this, name, rect);
    setEditable(true);
    // The user may type any text, and Enter does not add it to the list.
    setInsertPolicy(QComboBox::NoInsert);
    addItems(items);
    setAccessibleName(name);
}

void ComboList::setText(const QString& text)
{
    // The match is case-sensitive and covers the whole text.
    const int item = findText(text, Qt::MatchExactly);
    if (item >= 0)
        setCurrentIndex(item);
    // Must come after the index change, which writes the item's own text into the edit field. Text
    // that is not in the list is still shown, while the current item stays as it was.
    setEditText(text);
}

}  // namespace toolkit
