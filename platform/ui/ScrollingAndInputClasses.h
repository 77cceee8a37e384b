#pragma once

namespace zorva::ui {

// Registers ScrollView, TableView, TableViewCell, TextField, TextView, GrowingTextView, PageControl,
// SearchBar, SearchDisplayController, WebView, ImagePickerController and
// MessageComposeViewController with the class registry (interface files name them).
void registerScrollingAndInputClasses();

}  // namespace zorva::ui
