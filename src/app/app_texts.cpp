/*
 * Forwards each text to the message catalogue. S::current() is asked on every call and nothing is
 * cached, so the first call after a language change already returns the new wording.
 */
#include "app/app_texts.h"

#include "l10n/s.h"

QString AppTexts::exampleTitle() const { return S::current().exampleTitle(); }
QString AppTexts::exampleSub() const { return S::current().exampleSub(); }
QString AppTexts::exampleNode() const { return S::current().exampleNode(); }
QString AppTexts::secretTip1() const { return S::current().secretTip1(); }
QString AppTexts::openFileError() const { return S::current().openFileError(); }
QString AppTexts::all() const { return S::current().all(); }
QString AppTexts::fav() const { return S::current().fav(); }
QString AppTexts::recycle() const { return S::current().recycle(); }
// From here on the method names differ from the catalogue's: the link texts, for instance, come
// from relation4() and relation8().
QString AppTexts::relationEdgeParent() const { return S::current().parent(); }
QString AppTexts::relationEdgeSubNote() const { return S::current().subNote(); }
QString AppTexts::relationEdgeParentChild() const { return S::current().parentChild(); }
QString AppTexts::relationEdgeLinkTo() const { return S::current().relation4(); }
QString AppTexts::relationEdgeLink() const { return S::current().relation8(); }
