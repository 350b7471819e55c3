#include "workspace/relation_search_bar_controller.h"

#include "editor/page/focus_node.h"
#include "editor/page/text_controller.h"
#include "l10n/s.h"
#include "store/app_theme.h"
#include "store/search_field_controller.h"
#include "workspace/s_app_bar_search.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>

RelationSearchBarController::RelationSearchBarController(TextController &controller, FocusNode *focusNode,
                                                         bool isPad, std::function<void(const QString &)> onChanged,
                                                         std::function<void(const QString &, bool)> handleKey,
                                                         int width, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_focusNode(focusNode)
{
    setObjectName(QStringLiteral("relationSearchBar"));
    setFixedSize(width, 42);
    m_fieldText = new SearchFieldController(this);
    m_fieldText->setText(controller.text());

    SAppBarSearch::Options options;
    options.handleKey = std::move(handleKey);
    options.height = 40;
    options.value = controller.text();
    auto notify = std::make_shared<QString>(controller.text());
    auto changed = [this, onChanged = std::move(onChanged), notify](const QString &text) {
        if (!m_syncing) {
            m_syncing = true;
            m_controller.setText(text);
            m_syncing = false;
        }
        // Only a changed text counts (the field also reports caret moves).
        if (text == *notify)
            return;
        *notify = text;
        if (onChanged)
            onChanged(text);
    };
    m_field = new SAppBarSearch(m_fieldText, S::current().relationSearchTip(), isPad, changed, options, this);
    m_field->setFixedSize(width - 22, 40);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 6, 0, 0);
    row->setSpacing(0);
    row->addSpacing(20);
    row->addWidget(m_field);
    row->addStretch();

    // The editor writes the picker's text (an opening with selected text): the field follows.
    QPointer<RelationSearchBarController> self(this);
    m_listener = controller.addListener([self] {
        if (!self || self->m_syncing)
            return;
        self->m_syncing = true;
        self->m_fieldText->setText(self->m_controller.text());
        self->m_syncing = false;
    });

    // The focus node only asks for the field's focus; the node belongs to the note screen's state,
    // which goes before this bar, so the bar never touches it afterwards.
    if (m_focusNode) {
        QPointer<QLineEdit> input(m_field->input());
        m_focusNode->setRequester([input] {
            if (input)
                input->setFocus(Qt::OtherFocusReason);
        });
    }
}

RelationSearchBarController::~RelationSearchBarController()
{
    m_controller.removeListener(m_listener);
    // The field clears its controller when it goes; the editor's text stays.
    m_syncing = true;
}

void RelationSearchBarController::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const ThemePalette &theme = currentAppTheme().palette;
    p.fillRect(rect(), theme.secondary);
    p.setPen(QPen(theme.outline, 0.8));
    p.drawLine(QPointF(0, height() - 0.4), QPointF(width(), height() - 0.4));
}

#include "moc_relation_search_bar_controller.cpp"
