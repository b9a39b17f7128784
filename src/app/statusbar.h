#pragma once
#include <QRect>
#include <QString>
#include <QWidget>

#include <array>

class QLabel;
class QSizeGrip;

// The window's status bar: three panels 200 px, 100 px and the rest wide, each a
// sunken label (so screen readers read its text) whose text is cut at the panel's
// edge, and a size grip in the corner.
//
// An owner-drawn panel shows no text of its own; whenever the bar paints over it
// (after it is shown or resized, after the panel's style changes, or whenever a
// child over it repaints) the bar emits DrawPanel with the panel's rectangle, so the
// owner can lay a widget of its own over the panel. Emission follows painting, so
// it happens from the event loop, not inside setPanelStyle.
class TStatusBar : public QWidget
{
    Q_OBJECT

public:
    enum PanelStyle { psText, psOwnerDraw };
    static constexpr int PanelCount = 3;

    explicit TStatusBar(QWidget* parent = nullptr);

    QString panelText(int panel) const;
    void setPanelText(int panel, const QString& text);
    PanelStyle panelStyle(int panel) const;
    void setPanelStyle(int panel, PanelStyle style);
    // The panel's cell in the bar's coordinates; the last panel reaches the right edge.
    QRect panelRect(int panel) const;
    // The label that shows the panel's text.
    QLabel* panelLabel(int panel) const;

    QSize sizeHint() const override;

signals:
    void DrawPanel(int panel, const QRect& rect);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void layoutPanels();
    void showPanelText(int panel);

    struct Panel
    {
        QLabel* label = nullptr;
        QString text;
        PanelStyle style = psText;
    };
    std::array<Panel, PanelCount> m_panels;
    QSizeGrip* m_grip = nullptr;
};
