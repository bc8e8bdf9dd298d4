// A source folder whose test folder exists.
