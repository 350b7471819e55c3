// Shared by the meters that time repaints of the running program: a clock in ms on CLOCK_MONOTONIC,
// the X display and the XDamage event base, and a wait for the repaint after an input.
#pragma once
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/XTest.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <poll.h>
#include <unistd.h>
static double now(void){struct timespec t;clock_gettime(CLOCK_MONOTONIC,&t);return t.tv_sec*1e3+t.tv_nsec/1e6;}
static int cmp(const void*a,const void*b){double x=*(double*)a,y=*(double*)b;return x<y?-1:x>y;}
static Display*d;static int ev;
static void drain(void){while(XPending(d)){XEvent e;XNextEvent(d,&e);}}
// Waits until `until` (ms) for damage of 100 px^2 or more; once some came, until `quiet` ms pass
// without more. *tfirst and *tlast: the first and the last damage seen. False: none came.
static int wait_damage(double until,double*tfirst,double*tlast,double quiet){
  int got=0;int fd=ConnectionNumber(d);
  for(;;){double t=now();if(t>until)break;if(got&&t-*tlast>quiet)break;
    struct pollfd p={fd,POLLIN,0};poll(&p,1,2);
    while(XPending(d)){XEvent e;XNextEvent(d,&e);if(e.type==ev+XDamageNotify){XDamageNotifyEvent*de=(XDamageNotifyEvent*)&e;
      if(de->area.width*de->area.height>=100){double tt=now();if(!got){*tfirst=tt;got=1;}*tlast=tt;}}}}
  return got;}
