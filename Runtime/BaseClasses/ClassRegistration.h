#pragma once

// The start-up class list: sets the class maximum to 200 and registers the
// callbacks of every class of the class table except Object. Runs before
// Object::InitializeAllClasses.
void RegisterAllClasses();
