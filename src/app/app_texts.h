/*
 * Declares the adapter through which the store gets its wording without knowing the catalogue. It
 * has no fields, so one object can serve across language changes.
 */
#pragma once

#include "store/note_services.h"

// The store's texts from the message catalogue of the current language.
class AppTexts final : public StoreTexts
{
public:
    [[nodiscard]] QString exampleTitle() const override;
    [[nodiscard]] QString exampleSub() const override;
    [[nodiscard]] QString exampleNode() const override;
    [[nodiscard]] QString secretTip1() const override;
    [[nodiscard]] QString openFileError() const override;
    [[nodiscard]] QString all() const override;
    [[nodiscard]] QString fav() const override;
    [[nodiscard]] QString recycle() const override;
    // The five relationEdge texts read catalogue entries with other names, so match them up in
    // app_texts.cpp when renaming.
    [[nodiscard]] QString relationEdgeParent() const override;
    [[nodiscard]] QString relationEdgeSubNote() const override;
    [[nodiscard]] QString relationEdgeParentChild() const override;
    [[nodiscard]] QString relationEdgeLinkTo() const override;
    [[nodiscard]] QString relationEdgeLink() const override;
};
