#pragma once

#include "document_editor/block_view.h"
#include "document_editor/editor_palette.h"
#include "editor/components/file_block_actions.h"
#include "editor/components/file_kind.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

class BlockButton;
class BlockCaretEdge;
class FileAudioController;
class ProgressStrip;

// What a file block shows, read from its node and context.
struct FileBlockInputs
{
    QString src;
    QString altText;
    double progress = 0;
    bool isLoading = false;
    bool isRecord = false;
    bool isRight = true;
    bool selected = false;
    // "Pc", "Pad" or "Phone": the touch layouts put the action row on a line of its own.
    QString deviceType = QStringLiteral("Pc");
    QColor selectionColor;
    EditorPalette palette;

    // From a context whose node is a FileNode; none for any other node.
    [[nodiscard]] static std::optional<FileBlockInputs> from(const ComponentContext& context);
};

// The view of a file node: one 60-pixel line (10 pixels of space above it) with the file's type
// icon, its name (and a progress bar under it while a transfer runs) and the action row of its
// kind: for a recording block the recording controls; for an audio file its size, the cloud,
// save-as, play or pause and open-with buttons, the transfer label and the playback position;
// for any other file the cloud, save-as, set-as-background (PDF) and open-with buttons and the
// transfer label. Buttons show while the block is selected (and no transfer runs). The block
// shows the selection colour and a blinking caret edge while selected.
//
// On a tablet or phone the action row stands on a second 40-pixel line, shown (and the block 100
// pixels high) only while the block is selected; on a phone the title column is 210 wide and the
// size text follows the title.
class NewFileComponent : public QObject, public BlockView
{
    Q_OBJECT
public:
    static constexpr double blockHeight = 60;
    static constexpr double topSpace = 10;
    static constexpr double titleWidth = 226;
    static constexpr double phoneTitleWidth = 210;
    static constexpr double touchRowHeight = 40;
    static constexpr double buttonSize = 30;

    NewFileComponent(ComponentKeyPtr key, FileBlockInputs inputs, std::unique_ptr<FileBlockActions> actions);
    ~NewFileComponent() override;

    bool updateContext(const ComponentContext& context) override;
    void layoutToWidth(double width) override;
    QSizeF size() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    [[nodiscard]] FileKind kind() const { return m_kind; }
    [[nodiscard]] bool isTouchLayout() const;
    // The block's height now: 60, or 100 with the touch layout's action line shown.
    [[nodiscard]] double currentHeight() const;
    // The height the block has with these inputs.
    [[nodiscard]] static double heightFor(const FileBlockInputs& inputs);
    [[nodiscard]] double currentTitleWidth() const;
    [[nodiscard]] const FileBlockInputs& inputs() const { return m_inputs; }
    [[nodiscard]] bool isUploaded() const { return m_uploaded; }
    // The title as shown (a recording adds its time).
    [[nodiscard]] QString title() const;
    [[nodiscard]] QString sizeText() const;
    // "Uploading", "Downloading" or empty, by the sign of the progress.
    [[nodiscard]] QString transferLabel() const;
    // The red status text of a recording block.
    [[nodiscard]] QString recordStatus() const;
    // The texts shown in the action row, in order.
    [[nodiscard]] QStringList rowTexts() const;
    // The buttons shown, in order, by icon asset.
    [[nodiscard]] QList<BlockButton*> shownButtons() const;
    [[nodiscard]] BlockButton* buttonWithIcon(const QString& icon) const;
    [[nodiscard]] FileBlockActions& actions() const { return *m_actions; }
    [[nodiscard]] FileAudioController& audio() const { return *m_audio; }
    [[nodiscard]] BlockCaretEdge* caret() const { return m_caret; }
    [[nodiscard]] ProgressStrip* progressBar() const { return m_progress; }
    [[nodiscard]] const FileLocalSource& localSource() const { return m_local; }

private:
    struct TextPiece
    {
        QRectF rect;
        QString text;
        QColor color;
    };

    void refreshDerived();
    void place();
    BlockButton* makeButton(const QString& icon, double margin, const QColor& color, std::function<void()> action);

    FileBlockInputs m_inputs;
    std::unique_ptr<FileBlockActions> m_actions;
    FileAudioController* m_audio;
    // The page whose leaving pauses the audio.
    QPointer<QObject> m_pausesWith;
    FileKind m_kind = FileKind::Other;
    bool m_uploaded = false;
    bool m_isPdf = false;
    FileLocalSource m_local;
    double m_width = 0;
    QList<TextPiece> m_texts;
    QList<BlockButton*> m_shown;
    BlockButton* m_cloud;
    BlockButton* m_save;
    BlockButton* m_background;
    BlockButton* m_open;
    BlockButton* m_play;
    BlockButton* m_record;
    BlockButton* m_pauseResume;
    ProgressStrip* m_progress;
    BlockCaretEdge* m_caret;
};
