/*
 * table_text.h - the table statement text form.
 */
#ifndef TARSOLIN_TABLE_TEXT_H
#define TARSOLIN_TABLE_TEXT_H

// Body of pwl_prep_strtok: replaces every continuation '+' (one not
// followed by '.' or a digit) by c; returns how many were replaced.
int PrepareContinuations(char *line, char c);

#endif
