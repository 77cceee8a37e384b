#include "platform/ui/ScrollingAndInputClasses.h"

// Makes the scroll, table, text-input, page, search and web classes known by name to interface files.

#include "platform/ui/GrowingTextView.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/SystemServices.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/WebView.h"

namespace zorva::ui {

void registerScrollingAndInputClasses() {
  auto& r = ClassRegistry::shared();
  r.registerClass<ScrollView>();
  r.registerClass<TableView>();
  r.registerClass<TableViewCell>();
  r.registerClass<TextField>();
  r.registerClass<TextView>();
  r.registerClass<GrowingTextView>();
  r.registerClass<PageControl>();
  r.registerClass<SearchBar>();
  r.registerClass<SearchDisplayController>();
  r.registerClass<WebView>();
  r.registerClass<ImagePickerController>();
  r.registerClass<MessageComposeViewController>();
}

}  // namespace zorva::ui
