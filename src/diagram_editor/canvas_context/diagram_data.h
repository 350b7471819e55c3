#pragma once

#include "diagram_editor/canvas_context/component_data.h"
#include "diagram_editor/canvas_context/link_data.h"
#include "store/diagram_read_ahead.h"

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

// The serialisable view of a canvas: {"components": [...], "links": [...]}.
struct DiagramData
{
    std::vector<std::shared_ptr<ComponentData>> components;
    std::vector<std::shared_ptr<LinkData>> links;

    [[nodiscard]] OrderedJson toJson() const;
    // Reads every record, or none: the first record that cannot be read fails the whole document.
    [[nodiscard]] static std::optional<DiagramData> fromJson(const OrderedJson &map, const PayloadDecoder &decoder,
                                                             QString *error = nullptr);
    // Reads what can be read: a record that cannot be read is left out, and with it what hangs
    // on it (the links of a component left out, the components below it, the connection and
    // child entries naming it), so that what is read holds together. `unread` counts the records
    // left out. None (and `error`) only when `map` is not a diagram at all.
    [[nodiscard]] static std::optional<DiagramData> readableParts(const OrderedJson &map, const PayloadDecoder &decoder,
                                                                  int *unread, QString *error = nullptr);
};

// The compact diagram JSON text of `diagram`; none when a number is not finite (JSON cannot hold
// NaN or infinities, and writing "null" in their place would lose the diagram on the next read).
[[nodiscard]] std::optional<QString> encodeDiagram(const DiagramData &diagram, QString *error = nullptr);
// Parses a diagram JSON text; none (and `error`) when it is not a readable diagram.
[[nodiscard]] std::optional<DiagramData> decodeDiagram(const QString &text, const PayloadDecoder &decoder,
                                                       QString *error = nullptr);
// The readable parts of a diagram JSON text (DiagramData::readableParts); none when it is not
// JSON or not a diagram. Read record by record: no document of the whole text is made.
[[nodiscard]] std::optional<DiagramData> decodeReadableParts(const QString &text, const PayloadDecoder &decoder,
                                                             int *unread, QString *error = nullptr);
// The same for the text as UTF-8.
[[nodiscard]] std::optional<DiagramData> decodeReadableParts(std::string_view utf8, const PayloadDecoder &decoder,
                                                             int *unread, QString *error = nullptr);

// A diagram JSON text read into its readable parts, with what was left out (any thread).
struct ReadDiagram
{
    std::optional<DiagramData> diagram; // none: the text is no diagram
    int unread = 0;
    QString error;
};
[[nodiscard]] ReadDiagram readDiagram(const QString &text, const PayloadDecoder &decoder);
[[nodiscard]] ReadDiagram readDiagram(std::string_view utf8, const PayloadDecoder &decoder);

// A note's diagram text read ahead with the note file (diagram_read_ahead.h), by the editor of
// `editorType` with its decoder; taken by that editor's canvas once it loads the same text.
struct ReadDiagramText final : public DiagramTextRead
{
    ReadDiagramText(QString editorType, ReadDiagram read);
    QString editorType;
    ReadDiagram read;
};
// The reader of the diagram editor of `editorType` (a DiagramTextReader for its field).
[[nodiscard]] std::shared_ptr<DiagramTextRead> readDiagramText(const QString &editorType, std::string_view utf8,
                                                               const PayloadDecoder &decoder);
