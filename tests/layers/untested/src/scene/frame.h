// A source folder with no test folder.
