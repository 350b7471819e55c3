#pragma once

#include <functional>

class MutableDocument;
class DocumentEditorTransaction;

// An editing command: changes the document only through the transaction's node operations and
// the nodes' own setters. May throw DocumentException (see README.md "Errors").
class EditorCommand {
public:
    virtual ~EditorCommand();
    virtual void execute(MutableDocument& document, DocumentEditorTransaction& transaction) = 0;
};

// A command made of one function of (document, transaction).
class EditorCommandFunction : public EditorCommand {
public:
    using Function = std::function<void(MutableDocument&, DocumentEditorTransaction&)>;

    explicit EditorCommandFunction(Function function) : m_function(std::move(function)) {}
    void execute(MutableDocument& document, DocumentEditorTransaction& transaction) override;

private:
    Function m_function;
};
