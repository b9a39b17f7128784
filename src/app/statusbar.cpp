#include "app/statusbar.h"

#include <QLabel>
#include <QPaintEvent>
#include <QSizeGrip>

namespace {

// Left edges of the panels; the last one reaches the bar's right edge.
constexpr std::array<int, TStatusBar::PanelCount> PanelLeft{0, 200, 300};
constexpr int LastPanelMinWidth = 50;
constexpr int DesignHeight = 19;

} // namespace

TStatusBar::TStatusBar(QWidget* parent)
    : QWidget(parent)
{
    for (Panel& panel : m_panels) {
        panel.label = new QLabel(this);
        panel.label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel.label->setTextFormat(Qt::PlainText); // a path may hold '<' or '&'
        panel.label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        panel.label->setWordWrap(false);
    }
    m_grip = new QSizeGrip(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    layoutPanels();
}

QString TStatusBar::panelText(int panel) const
{
    return m_panels.at(panel).text;
}

void TStatusBar::setPanelText(int panel, const QString& text)
{
    m_panels.at(panel).text = text;
    showPanelText(panel);
}

TStatusBar::PanelStyle TStatusBar::panelStyle(int panel) const
{
    return m_panels.at(panel).style;
}

void TStatusBar::setPanelStyle(int panel, PanelStyle style)
{
    if (m_panels.at(panel).style == style)
        return;
    m_panels[panel].style = style;
    showPanelText(panel);
    update(panelRect(panel));
}

QRect TStatusBar::panelRect(int panel) const
{
    const int left = PanelLeft.at(panel);
    const int right = panel + 1 < PanelCount ? PanelLeft[panel + 1] : qMax(width(), left);
    return QRect(left, 0, right - left, height());
}

QLabel* TStatusBar::panelLabel(int panel) const
{
    return m_panels.at(panel).label;
}

QSize TStatusBar::sizeHint() const
{
    return QSize(PanelLeft.back() + LastPanelMinWidth, qMax(DesignHeight, fontMetrics().height() + 4));
}

void TStatusBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutPanels();
}

void TStatusBar::paintEvent(QPaintEvent* event)
{
    for (int panel = 0; panel < PanelCount; ++panel) {
        const QRect rect = panelRect(panel);
        if (m_panels[panel].style == psOwnerDraw && event->region().intersects(rect))
            emit DrawPanel(panel, rect);
    }
}

void TStatusBar::layoutPanels()
{
    // Fixed geometry, no layout: a long text never widens its panel, the label cuts it.
    for (int panel = 0; panel < PanelCount; ++panel)
        m_panels[panel].label->setGeometry(panelRect(panel));
    const QSize grip = m_grip->sizeHint().boundedTo(size());
    m_grip->setGeometry(QRect(QPoint(width() - grip.width(), height() - grip.height()), grip));
    m_grip->raise();
}

void TStatusBar::showPanelText(int panel)
{
    const Panel& p = m_panels.at(panel);
    p.label->setText(p.style == psText ? p.text : QString());
    // The panel cuts a long text; the whole of it shows on pointing at it.
    const bool shown = p.style == psText && !p.text.isEmpty();
    p.label->setToolTip(shown ? QStringLiteral("<p>") + p.text.toHtmlEscaped() + QStringLiteral("</p>") : QString());
}
