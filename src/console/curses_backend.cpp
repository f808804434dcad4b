// TODO(issue 2): the ncursesw back end.
