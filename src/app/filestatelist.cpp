#include "app/filestatelist.h"

#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <array>

namespace {

constexpr int StateRole = Qt::UserRole + 1;
constexpr int RunRole = Qt::UserRole + 2;
constexpr int NoteRole = Qt::UserRole + 4;

// The state, then what else there is to say of the entry.
QString Description(TFileState state, const QString& note)
{
    QStringList parts{FileStateDescription(state), note};
    parts.removeAll(QString());
    return parts.join(QStringLiteral("; "));
}

struct StateLook
{
    const char* themeName;
    QColor colour;
};

StateLook LookOf(TFileState state)
{
    switch (state) {
    case TFileState::Waiting: return {"appointment-soon", QColor(0x88, 0x8a, 0x85)};
    case TFileState::Running: return {"media-playback-start", QColor(0x34, 0x65, 0xa4)};
    case TFileState::Done: return {"emblem-default", QColor(0x4e, 0x9a, 0x06)};
    case TFileState::DoneWithWarnings: return {"dialog-warning", QColor(0xed, 0xb2, 0x00)};
    case TFileState::Failed: return {"dialog-error", QColor(0xcc, 0x00, 0x00)};
    case TFileState::Stopped: return {"process-stop", QColor(0x55, 0x57, 0x53)};
    case TFileState::None: break;
    }
    return {"", QColor()};
}

// Drawn here, so that a desktop without an icon theme still shows every state.
QIcon BuiltInIcon(TFileState state)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(LookOf(state).colour);
    p.drawEllipse(QRectF(1, 1, 14, 14));
    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::white);
    switch (state) {
    case TFileState::Waiting: // a clock
        p.drawLine(QPointF(8, 8), QPointF(8, 4.5));
        p.drawLine(QPointF(8, 8), QPointF(10.5, 9.5));
        break;
    case TFileState::Running: { // a play triangle
        QPainterPath path;
        path.moveTo(6, 4.5);
        path.lineTo(11.5, 8);
        path.lineTo(6, 11.5);
        path.closeSubpath();
        p.setPen(Qt::NoPen);
        p.drawPath(path);
        break;
    }
    case TFileState::Done: // a tick
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(std::array<QPointF, 3>{QPointF(4.5, 8.5), QPointF(7, 11), QPointF(11.5, 5.5)}.data(), 3);
        break;
    case TFileState::DoneWithWarnings: // an exclamation mark
        p.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(8, 4), QPointF(8, 8.5));
        p.drawPoint(QPointF(8, 11.5));
        break;
    case TFileState::Failed: // a cross
        p.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 10.5));
        p.drawLine(QPointF(10.5, 5.5), QPointF(5.5, 10.5));
        break;
    case TFileState::Stopped: // a square
        p.setPen(Qt::NoPen);
        p.drawRect(QRectF(5, 5, 6, 6));
        break;
    case TFileState::None:
        break;
    }
    return QIcon(pixmap);
}

} // namespace

TFileStateList::TFileStateList(QListWidget* list)
    : QObject(list), m_list(list)
{
    connect(m_list->model(), &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { MarkAdded(first, last); });
}

QIcon TFileStateList::Icon(TFileState state)
{
    if (state == TFileState::None)
        return {};
    return QIcon::fromTheme(QLatin1String(LookOf(state).themeName), BuiltInIcon(state));
}

TFileState TFileStateList::State(const QListWidgetItem* item)
{
    const QVariant state = item->data(StateRole);
    return state.isValid() ? TFileState(state.toInt()) : TFileState::None;
}

void TFileStateList::Set(QListWidgetItem* item, TFileState state)
{
    QIcon& icon = m_icons[size_t(state)];
    if (icon.isNull())
        icon = Icon(state);
    item->setData(StateRole, int(state));
    item->setIcon(icon);
    item->setData(Qt::AccessibleDescriptionRole, Description(state, item->data(NoteRole).toString()));
}

void TFileStateList::SetNote(QListWidgetItem* item, const QString& note)
{
    item->setData(NoteRole, note.isEmpty() ? QVariant() : QVariant(note));
    item->setData(Qt::AccessibleDescriptionRole, Description(State(item), note));
}

void TFileStateList::StartBatch()
{
    m_batch = true;
    for (int row = 0; row < m_list->count(); ++row) {
        m_list->item(row)->setData(RunRole, QVariant());
        Set(m_list->item(row), TFileState::Waiting);
    }
}

void TFileStateList::EndBatch()
{
    m_batch = false;
}

void TFileStateList::MarkAdded(int first, int last)
{
    if (!m_batch)
        return;
    for (int row = first; row <= last; ++row)
        if (QListWidgetItem* item = m_list->item(row))
            Set(item, TFileState::Waiting);
}

void TFileStateList::BeginRun(int row, quint64 run)
{
    QListWidgetItem* item = m_list->item(row);
    if (!item)
        return;
    item->setData(RunRole, run);
    Set(item, TFileState::Running);
}

void TFileStateList::FinishRun(quint64 run, TFileState state)
{
    for (int row = 0; row < m_list->count(); ++row) {
        QListWidgetItem* item = m_list->item(row);
        if (item->data(RunRole).toULongLong() == run && State(item) == TFileState::Running) {
            Set(item, state);
            return;
        }
    }
}

void TFileStateList::StopWaiting(int fromRow)
{
    for (int row = std::max(0, fromRow); row < m_list->count(); ++row)
        if (State(m_list->item(row)) == TFileState::Waiting)
            Set(m_list->item(row), TFileState::Stopped);
}
