#pragma once

#include "editor/pdf_page_image.h"

#include <QColor>
#include <QObject>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QTimer>

#include <optional>

class Entity;

// State of the open note's editor, one per application, owned by the application shell.
//
// This is its least form: what start-up and opening a note need. The note editor replaces the
// note-loading steps with the real document, canvases and undo histories.
class EditorMachine : public QObject
{
    Q_OBJECT
public:
    // Reads the initial content size from Device::info() ("width" and "height"), so it is made
    // after start-up has recorded the device information.
    explicit EditorMachine(QObject *parent = nullptr);
    ~EditorMachine() override;

    [[nodiscard]] double width() const { return m_width; }
    [[nodiscard]] double height() const { return m_height; }
    [[nodiscard]] bool isInit() const { return m_isInit; }
    [[nodiscard]] QString noteId() const { return m_noteId; }
    // The layer shown on top: "TEXT", "PAINT", "FLOW" or "MIND".
    [[nodiscard]] QString mode() const { return m_mode; }

    // Marks the editor as re-initialising (the host shows a spinner) and notifies.
    void setIsInit();
    // Builds the editor for `entity` (none: no note open).
    void reInit(const Entity *entity);
    // Ends re-initialising; notifies unless `isNeedRefresh` is false.
    void reInitDone(bool isNeedRefresh = true);

    // Writes every pending autosave of the open note now. Called before the window closes.
    void flushPendingSaves();

    // ---- What the workspace hands over and reads (home page, panes, key listener) ----

    // Notifies listeners; with `isDrawToolChange` the whiteboard also re-renders.
    void refresh(bool isDrawToolChange = false);

    [[nodiscard]] bool isDark() const { return m_isDark; }
    // Notifies when the value changes.
    void setIsDark(bool dark);
    // Page geometry of the open note: 880 by 1258 until set.
    [[nodiscard]] double pageWidth() const { return m_pageWidth; }
    [[nodiscard]] double pageHeight() const { return m_pageHeight; }
    void setPageWidth(double width);
    void setPageHeight(double height);
    // The editor area beside the side panes; a changed width notifies 100 ms later.
    [[nodiscard]] double contentWidth() const { return m_contentWidth; }
    [[nodiscard]] double contentHeight() const { return m_contentHeight; }
    void setContentWidth(double width);
    void setContentHeight(double height);
    // Background of the note when exported as an image; none until set.
    [[nodiscard]] std::optional<QColor> bgColor() const { return m_bgColor; }
    void setBgColor(const QColor &color);

    // The lock on password-protected notes: on from creation until switchSecreting().
    [[nodiscard]] bool isSecreting() const { return m_isSecreting; }
    void switchSecreting();

    // Text the editor selects in the note after its next frame (from the note search field).
    // A non-empty text switches the mode to "TEXT".
    [[nodiscard]] QString needSearch() const { return m_needSearch; }
    void setNeedSearch(const QString &text);

    [[nodiscard]] bool isShiftPress() const { return m_shiftPress; }
    [[nodiscard]] bool isCtrlPress() const { return m_ctrlPress; }
    void setShiftPress(bool pressed);
    // A set Ctrl flag clears itself after ctrlReleaseMs.
    void setCtrlPress(bool pressed);
    int ctrlReleaseMs = 1600;

    // The outline-and-search side bar, and the request to toggle it after the next frame.
    [[nodiscard]] bool isSearchBarShow() const { return m_isSearchBarShow; }
    [[nodiscard]] bool isNeedSearchBarShow() const { return m_isNeedSearchBarShow; }
    void setIsNeedSearchBarShow(bool need);

    // A canvas menu or dialog is open over the page.
    [[nodiscard]] bool isOverLayer() const { return m_isOverLayer; }
    void switchOverLayerModel(bool over);
    [[nodiscard]] bool isInitSelectionNeed() const { return m_initSelectionNeed; }
    void setInitSelectionNeed(bool need);

    // Pop-ups of the text layer: the note-link picker, the select list, the emoji panel and the
    // link dialog.
    [[nodiscard]] bool isRelationShow() const { return m_relationShow; }
    [[nodiscard]] bool isSelectShow() const { return m_selectShow; }
    [[nodiscard]] bool isEmojiShow() const { return m_emojiShow; }
    [[nodiscard]] bool isLinkShow() const { return m_linkShow; }
    void showRelation(const QRectF &caret, const QString &text);
    void showSelect();
    void showEmoji();
    void showLink();
    void hideRelation();
    void hideAllPanel();

    // Page tiles and the PDF background (drawn by the page tile layer).
    [[nodiscard]] const PageTiles &pageTiles() const { return m_pageTiles; }
    void setPageTiles(const PageTiles &tiles);
    [[nodiscard]] const PdfBackground &pdfBackground() const { return m_pdf; }
    void setPdfBackground(const PdfBackground &pdf);
    // Set while the note is captured as an image.
    [[nodiscard]] std::optional<QSizeF> exportSize() const { return m_exportSize; }
    void setExportSize(const std::optional<QSizeF> &size);

signals:
    void changed();

private:
    double m_width = 0;
    double m_height = 0;
    bool m_isInit = false;
    QString m_noteId;
    QString m_mode = QStringLiteral("TEXT");

    bool m_isDark = false;
    double m_pageWidth = 880;
    double m_pageHeight = 1258;
    double m_contentWidth = 0;
    double m_contentHeight = 0;
    QTimer m_contentWidthTimer;
    std::optional<QColor> m_bgColor;
    bool m_isSecreting = true;
    QString m_needSearch;
    bool m_shiftPress = false;
    bool m_ctrlPress = false;
    QTimer m_ctrlTimer;
    bool m_isSearchBarShow = false;
    bool m_isNeedSearchBarShow = false;
    bool m_isOverLayer = false;
    bool m_initSelectionNeed = false;
    bool m_relationShow = false;
    bool m_selectShow = false;
    bool m_emojiShow = false;
    bool m_linkShow = false;
    QRectF m_relationRect;
    QString m_relationText;
    PageTiles m_pageTiles;
    PdfBackground m_pdf;
    std::optional<QSizeF> m_exportSize;
};
