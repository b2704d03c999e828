/* The yardstick for the simulator's launch time: a bare GTK window of the same size with a
   drawing area, which prints "first-frame" and leaves as soon as its first frame is drawn. */
#include <gtk/gtk.h>
#include <stdio.h>
#include <unistd.h>

static gboolean on_draw(GtkWidget *w, cairo_t *cr, gpointer data) {
    (void)w;
    (void)data;
    cairo_set_source_rgb(cr, 0.1, 0.2, 0.4);
    cairo_paint(cr);
    gdk_display_flush(gdk_display_get_default());
    printf("first-frame\n");
    fflush(stdout);
    _exit(0);
}

int main(int argc, char **argv) {
    gtk_init(&argc, &argv);
    GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget *area = gtk_drawing_area_new();
    gtk_widget_set_size_request(area, 640, 1136);
    gtk_container_add(GTK_CONTAINER(window), area);
    g_signal_connect(area, "draw", G_CALLBACK(on_draw), NULL);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
