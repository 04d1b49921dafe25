#pragma once
// The simple controls of the windows, each placed on its parent by a twips
// rectangle and named (objectName) as in the window layouts, so that tests
// and accessibility tools find them by name.
//
//   Label         static text: colour, font, transparent or filled
//                 background, optional single border; may show a picture.
//   TextBox       single-line text field: text, centred text, enable,
//                 read-only, background colour.
//   CommandButton push button with a coloured face, an optional picture and
//                 a tooltip; clicked() is the click. A picture-only button
//                 must be given an accessible name.
//   Frame         captioned frame that groups OptionButtons: the option
//                 buttons of one frame exclude each other.
//   OptionButton  option (radio) button; clicked() fires only for a click,
//                 not for setSelected().
//   Panel         plain rectangle with a background colour and an optional
//                 single border, behind other controls.
//   ComboList     editable drop-down list: any text may be typed.
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>

#include "toolkit/Twips.h"

namespace toolkit {

class Label : public QLabel {
    Q_OBJECT
public:
    Label(QWidget* parent, const QString& name, const QString& caption, TwipsRect place);
    void setTextColour(const QColor& colour);
    // A filled background; without it the label is transparent.
    void setBackColour(const QColor& colour);
    void setTransparent();
    void setBorder(bool single);
    void setPicture(const QPixmap& picture);
};

class TextBox : public QLineEdit {
    Q_OBJECT
public:
    TextBox(QWidget* parent, const QString& name, TwipsRect place);
    void setCentred(bool centred);
    void setBackColour(const QColor& colour);
};

class CommandButton : public QPushButton {
    Q_OBJECT
public:
    CommandButton(QWidget* parent, const QString& name, const QString& caption, TwipsRect place);
    void setFaceColour(const QColor& colour);
    // Shows the picture, scaled to fit the face.
    void setPicture(const QPixmap& picture);

protected:
    // Enter presses the focused button, as Space does.
    void keyPressEvent(QKeyEvent* event) override;
};

class Frame : public QGroupBox {
    Q_OBJECT
public:
    Frame(QWidget* parent, const QString& name, const QString& caption, TwipsRect place);
    void setBackColour(const QColor& colour);
};

class OptionButton : public QRadioButton {
    Q_OBJECT
public:
    OptionButton(QWidget* parent, const QString& name, const QString& caption, TwipsRect place);
    // Selects or unselects without a click event. Unselecting is allowed even
    // when no other option of the frame becomes selected.
    void setSelected(bool selected);
    void setBackColour(const QColor& colour);
};

class Panel : public QFrame {
    Q_OBJECT
public:
    Panel(QWidget* parent, const QString& name, TwipsRect place, const QColor& background, bool singleBorder);
};

class ComboList : public QComboBox {
    Q_OBJECT
public:
    ComboList(QWidget* parent, const QString& name, TwipsRect place, const QStringList& items);
    QString text() const { return currentText(); }
    // The text shown; a text that is one of the items also becomes the current item, so
    // that the arrow keys step on from it.
    void setText(const QString& text);
};

// A face or background colour on a widget's palette.
void setBackgroundColour(QWidget* widget, const QColor& colour);

}  // namespace toolkit
