/*
 * Looks up the editor's text and selection styles in a component context's extensions. A missing
 * text style builder is replaced by one giving default runs, while a missing selection style is
 * reported as none or as an exception, depending on the method called.
 */
#include "document_editor/component_styles.h"

#include "document/document_exception.h"

TextStyleBuilder textStyleBuilderOf(const ComponentContext& context)
{
    // An entry that is present but tests false gets the fallback too.
    if (const TextStyleBuilder* builder = context.extensions.get<TextStyleBuilder>(ComponentExtensions::textStylesKey))
        if (*builder)
            return *builder;
    return [](const AttributionSet&) { return TextRunStyle(); };
}

std::optional<SelectionStyle> selectionStyleOf(const ComponentContext& context)
{
    if (const SelectionStyle* style = context.extensions.get<SelectionStyle>(ComponentExtensions::selectionStylesKey))
        return *style;
    return std::nullopt;
}

SelectionStyle requireSelectionStyle(const ComponentContext& context, const char* builder)
{
    if (const auto style = selectionStyleOf(context))
        return *style;
    throw DocumentException(QString::fromLatin1(builder)
                            + QStringLiteral(" requires the editor.selection_styles extension"));
}
