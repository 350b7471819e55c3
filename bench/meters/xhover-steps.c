// xhover-steps X Y DX DY STEPS [GAPMS]: with no button held, moves the pointer from (X,Y) (root
// coordinates) STEPS times by (DX,DY), GAPMS apart (default 20), and times each move from the motion
// to the first damage (>=100 px^2) and to the last damage before 25 ms of quiet. Prints median/p90/max
// of both, how many moves repainted and how many took over 16 ms. Needs XTest + XDamage.
#include "xdamage-wait.h"
int main(int argc,char**argv){
  if(argc<6){fprintf(stderr,"usage: xhover-steps X Y DX DY STEPS [GAPMS]\n");return 2;}
  int x=atoi(argv[1]),y=atoi(argv[2]),dx=atoi(argv[3]),dy=atoi(argv[4]),n=atoi(argv[5]);int gap=argc>6?atoi(argv[6]):20;
  d=XOpenDisplay(NULL);int er;XDamageQueryExtension(d,&ev,&er);
  XDamageCreate(d,DefaultRootWindow(d),XDamageReportRawRectangles);XSync(d,False);
  XTestFakeMotionEvent(d,-1,x,y,0);XSync(d,False);usleep(300000);drain();
  double*f=malloc(n*sizeof(double)),*l=malloc(n*sizeof(double));int k=0,over=0;
  for(int i=1;i<=n;i++){usleep(gap*1000);drain();double t0=now();XTestFakeMotionEvent(d,-1,x+dx*i,y+dy*i,0);XSync(d,False);
    double a,b;if(wait_damage(t0+1000,&a,&b,25)){f[k]=a-t0;l[k]=b-t0;if(b-t0>16)over++;k++;}}
  qsort(f,k,sizeof(double),cmp);qsort(l,k,sizeof(double),cmp);
  if(k) printf("steps=%d repainted=%d first_ms median=%.2f p90=%.2f max=%.2f | last_ms median=%.2f p90=%.2f max=%.2f over16=%d\n",n,k,f[k/2],f[(k*9)/10],f[k-1],l[k/2],l[(k*9)/10],l[k-1],over);
  else printf("steps=%d repainted=0\n",n);
  return 0;}
